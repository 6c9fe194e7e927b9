#include "server/SafePath.h"

#include <system_error>

namespace server {

namespace {

constexpr size_t kMaxNameBytes = 1024;

bool IsSafeSegment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') return false;
  }
  return true;
}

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
  const auto resolved = std::filesystem::canonical(canonicalRoot / std::filesystem::path(name), ec);
  if (ec || !IsInside(canonicalRoot, resolved)) return std::nullopt;
  if (!std::filesystem::is_regular_file(resolved, ec)) return std::nullopt;
  return resolved;
}

std::optional<std::filesystem::path> TargetInside(const std::filesystem::path& root, std::string_view name) {
  if (!IsSafeRelativeName(name)) return std::nullopt;
  return root / std::filesystem::path(name);
}

}  // namespace server
