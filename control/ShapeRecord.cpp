/*
 * Parses the skin's comma-separated shape text into a ShapeRecord and builds full-size rounded
 * shapes. Each field goes through a reader that clamps to the int range.
 */
#include "control/ShapeRecord.h"

#include <climits>
#include <vector>

#include "platform/Text.h"

namespace control {
namespace {

// Saturates instead of wrapping: "99999999999" becomes INT_MAX.
int ToInt(std::string_view field) {
  const long long value = platform::ParseLeadingInt(field);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

std::optional<ShapeRecord> ParseShapeRecord(std::string_view text) {
  std::vector<int> fields;
  size_t pos = 0;
  // The loop reads at most eight fields, so "1,2,3,4,5,6,7,8,9" leaves the ninth unread, while
  // "1,2,3" ends early with three fields and is rejected.
  while (fields.size() < 8) {
    const size_t comma = text.find(',', pos);
    fields.push_back(ToInt(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  if (fields.size() < 8) return std::nullopt;
  ShapeRecord shape{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
  // A window without area cannot be shown; the region is clipped to it later.
  if (shape.width <= 0 || shape.height <= 0) return std::nullopt;
  return shape;
}

ShapeRecord RoundedShape(int width, int height, int corner) {
  return ShapeRecord{width, height, width, height, corner, corner, 0, 0};
}

}  // namespace control
