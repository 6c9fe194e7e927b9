// Maps a name taken from a request path onto a file inside one folder.
// Request paths arrive percent-decoded, so "%2e%2e" is already "..": the
// name check refuses parent and current segments, absolute names, empty
// segments, backslashes and control characters; the resolved file must then
// still lie inside the folder once symlinks are followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// True for "a/b/c.rbf"-style relative names whose segments are all plain.
bool IsSafeRelativeName(std::string_view name);

// The canonical path of an existing regular file `name` under `root`, or
// nullopt when the name is unsafe, the file is missing, or it resolves
// (through symlinks) outside the canonical root.
std::optional<std::filesystem::path> ResolveFileInside(const std::filesystem::path& root, std::string_view name);

// A client-given file name (often a full local path, "C:\\...\\x.rbw")
// reduced to a plain name: the part after the last '/' or '\\', every byte
// but letters, digits and ".-_{}()" replaced by '_', no leading dots, at
// most 120 bytes. "" when nothing usable is left.
std::string SafeFileName(std::string_view clientName);

// Writes the bytes to `path` through a temporary file in the same folder
// (folders created); false on failure, leaving no partial file.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Where a new file `name` would be written under `root` (folders not yet
// created). nullopt for an unsafe name.
std::optional<std::filesystem::path> TargetInside(const std::filesystem::path& root, std::string_view name);

}  // namespace server
