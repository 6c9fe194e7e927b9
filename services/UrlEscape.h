// Percent-escaping of values placed in form-encoded request bodies.
#pragma once

#include <string>
#include <string_view>

namespace services {

// Every byte but the unreserved ones (letters, digits, "-", "_", ".", "~")
// becomes "%XX" (upper-case hex). No length limit: a long song text is
// escaped whole.
std::string UrlEscape(std::string_view text);

}  // namespace services
