// Escaping of texts placed into outgoing UI messages. Titles, names and
// lyrics are typed by users and may hold markup characters; inserted raw they
// would break the movie's parser or smuggle in elements. The movie's XML
// parser turns the entities back into the original characters.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// Appends `text` with & < > " ' replaced by their predefined entities, so
// the result is safe in element content and in quoted attribute values.
void AppendEscapedXml(std::string& out, std::string_view text);
std::string EscapeXml(std::string_view text);

}  // namespace bridge
