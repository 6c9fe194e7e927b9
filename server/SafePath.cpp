/*
 * Checks request-given names and maps them onto files inside one root folder. It also reduces
 * client file names to plain names and writes files through a temporary file followed by a rename.
 * IsSafeRelativeName vets each '/'-separated segment; ResolveFileInside then follows symlinks and
 * checks that the result stays under the canonical root.
 */
#include "server/SafePath.h"

#include <fstream>
#include <system_error>

#include "server/SessionIds.h"

namespace server {

namespace {

constexpr size_t kMaxNameBytes = 1024;

bool IsSafeSegment(std::string_view segment) {
  // Rejecting empty segments also rejects a leading '/' (an absolute name), a trailing '/' and
  // "a//b".
  if (segment.empty() || segment == "." || segment == "..") return false;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') return false;
  }
  return true;
}

// The check compares whole path components, not string prefixes, so "/data/recfiles2" is not
// inside "/data/recfiles". At least one component past the root is required, so the root itself
// does not count as inside.
bool IsInside(const std::filesystem::path& canonicalRoot, const std::filesystem::path& candidate) {
  auto rootIt = canonicalRoot.begin();
  auto it = candidate.begin();
  for (; rootIt != canonicalRoot.end(); ++rootIt, ++it) {
    if (it == candidate.end() || *it != *rootIt) return false;
  }
  return it != candidate.end();
}

}  // namespace

bool IsSafeRelativeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = name.find('/', start);
    // For example, "a/../b" fails at its second segment.
    if (!IsSafeSegment(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start))) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::filesystem::path> ResolveFileInside(const std::filesystem::path& root, std::string_view name) {
  if (!IsSafeRelativeName(name)) return std::nullopt;
  std::error_code ec;
  const auto canonicalRoot = std::filesystem::canonical(root, ec);
  if (ec) return std::nullopt;
  // canonical fails on a missing file, so a missing name gives nullopt here.
  const auto resolved = std::filesystem::canonical(canonicalRoot / std::filesystem::path(name), ec);
  if (ec || !IsInside(canonicalRoot, resolved)) return std::nullopt;
  // Directories and other non-regular files are refused.
  if (!std::filesystem::is_regular_file(resolved, ec)) return std::nullopt;
  return resolved;
}

std::string SafeFileName(std::string_view clientName) {
  // For example, "C:\\takes\\..my take.rbw" is cut after the last backslash to "..my take.rbw".
  // Removing the leading dots gives "my take.rbw", and the space then becomes '_', giving
  // "my_take.rbw".
  const size_t cut = clientName.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? clientName : clientName.substr(cut + 1);
  while (!base.empty() && base.front() == '.') base.remove_prefix(1);
  std::string safe;
  // The 120-byte limit applies after the leading dots are stripped; each byte is replaced one for
  // one, so the length does not change.
  for (const char c : base.substr(0, 120)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '{' || c == '}' || c == '(' || c == ')';
    safe += plain ? c : '_';
  }
  return safe;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  // The temporary file sits in the target's own folder, so the rename stays on one filesystem. Its
  // leading dot hides it from plain listings.
  const auto temporary = path.parent_path() / ("." + path.filename().string() + "." + NewSessionId() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  // rename replaces any existing file at the target path.
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::filesystem::remove(temporary, ec);
  return !ec;
}

std::optional<std::filesystem::path> TargetInside(const std::filesystem::path& root, std::string_view name) {
  if (!IsSafeRelativeName(name)) return std::nullopt;
  // Only the name is checked here. Nothing is canonicalized, and the target does not need to
  // exist.
  return root / std::filesystem::path(name);
}

}  // namespace server
