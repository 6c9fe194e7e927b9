#include "utilz/PebbleUtilz.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// The GNU strerror_r returns the text (maybe not in `buffer`); the XSI one
// fills `buffer`. Overloads pick whichever the C library declares.
[[maybe_unused]] const char* ErrorText(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* ErrorText(int xsiResult, const char* buffer) {
  return xsiResult == 0 ? buffer : "Unknown error";
}

// Length of the longest prefix of at most maxBytes that ends on a UTF-8
// character boundary.
size_t Utf8BoundaryAtOrBefore(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

void ShowLastErrorMessge(char* out, int length) {
  const int lastError = errno;
  if (out == nullptr || length <= 0) return;
  char buffer[256];
  const std::string_view text = ErrorText(strerror_r(lastError, buffer, sizeof buffer), buffer);
  const size_t copied = Utf8BoundaryAtOrBefore(text, static_cast<size_t>(length) - 1);
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
}
