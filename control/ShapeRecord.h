// A window shape of the skin: the window's size and its rounded-rectangle
// region. Text form: eight decimal integers separated by ","
//   width, height, right, bottom, cornerWidth, cornerHeight, left, top
// where the corner values are the width and height of the corner ellipse.
// A dialog view's overlay frame takes its size and rounding from it.
#pragma once

#include <optional>
#include <string_view>

namespace control {

struct ShapeRecord {
  int width = 0;
  int height = 0;
  int right = 0;
  int bottom = 0;
  int cornerWidth = 0;
  int cornerHeight = 0;
  int left = 0;
  int top = 0;
};

// Each field is read like atoi (leading digits, 0 without any). Fewer than
// eight fields, or a size that is not positive, is rejected; fields past the
// eighth are ignored.
std::optional<ShapeRecord> ParseShapeRecord(std::string_view text);

// A full-size region with the given corner ellipse.
ShapeRecord RoundedShape(int width, int height, int corner);

}  // namespace control
