/*
 * Answers where the program's own files and the user's folders are on a Linux system, reading
 * environment variables, the XDG user-dirs file, the passwd entry and /proc, plus the path helpers
 * that the lookups use. Every folder lookup passes its result through WithoutTrailingSlash.
 * DocumentsFolder falls back from the environment to the user-dirs file under ConfigFolder and
 * then to HomeFolder. Nothing is cached: each call reads the environment and files again.
 */
#include "platform/Folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/Text.h"

namespace platform {
namespace {

// An unset variable and one set to the empty string both give the fallback.
std::string EnvOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  if (value && *value) return value;
  return fallback;
}

// Strips every trailing '/' but keeps a lone root: "/a//" gives "/a", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Resolves symbolic links and relative parts; when resolution fails, the path comes back
// unchanged.
std::string RealPathOr(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  return path;
}

// The documents entry of $XDG_CONFIG_HOME/user-dirs.dirs, with $HOME expanded.
std::string DocumentsFromUserDirs() {
  // A missing or unreadable file leaves the stream failed, so the loop never runs and the result
  // is empty.
  std::ifstream in(JoinPath(ConfigFolder(), "user-dirs.dirs"));
  std::string line;
  while (std::getline(in, line)) {
    std::string_view view = TrimView(line);
    if (!StartsWith(view, "XDG_DOCUMENTS_DIR=")) continue;
    // Only the first XDG_DOCUMENTS_DIR line counts; for example, "$HOME/Docs" with home /home/u
    // becomes /home/u/Docs.
    view.remove_prefix(sizeof("XDG_DOCUMENTS_DIR=") - 1);
    if (view.size() >= 2 && view.front() == '"' && view.back() == '"') view = view.substr(1, view.size() - 2);
    std::string value(view);
    if (StartsWith(value, "$HOME")) value = HomeFolder() + value.substr(5);
    // The home folder itself means "no documents folder configured".
    if (WithoutTrailingSlash(value) == HomeFolder()) return {};
    return value;
  }
  return {};
}

}  // namespace

std::string ModuleFolderOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::string path = info.dli_fname;
  // The main executable reports its name as given on the command line.
  if (path.find('/') == std::string::npos) return ProgramFolder();
  return ParentFolder(RealPathOr(path));
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length n bounds the string.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  return ParentFolder(std::string(buffer, static_cast<size_t>(n)));
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return WithoutTrailingSlash(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return WithoutTrailingSlash(pw->pw_dir);
  return "/tmp";
}

std::string TempFolder() { return WithoutTrailingSlash(EnvOr("TMPDIR", "/tmp")); }

std::string DocumentsFolder() {
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env) return WithoutTrailingSlash(env);
  std::string fromFile = DocumentsFromUserDirs();
  if (!fromFile.empty()) return WithoutTrailingSlash(fromFile);
  return HomeFolder() + "/Documents";
}

std::string ConfigFolder() { return WithoutTrailingSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config")); }

std::string CacheFolder() { return WithoutTrailingSlash(EnvOr("XDG_CACHE_HOME", HomeFolder() + "/.cache")); }

std::string StateFolder() { return WithoutTrailingSlash(EnvOr("XDG_STATE_HOME", HomeFolder() + "/.local/state")); }

std::string JoinPath(std::string_view a, std::string_view b) {
  // One separator is dropped from each side before a single '/' goes between them: ("/a/", "/b")
  // gives "/a/b". An empty side returns the other unchanged.
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() == '/') out.pop_back();
  if (b.front() == '/') b.remove_prefix(1);
  out += '/';
  out += b;
  return out;
}

std::string ParentFolder(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateFolderPath(const std::string& path) {
  if (path.empty()) return false;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 keeps a leading '/' from making an empty level. For "/x/y" the levels
    // are "/x" and then "/x/y"; the last comes once find returns npos, which also ends the loop.
    pos = path.find('/', pos + 1);
    const std::string level = path.substr(0, pos);
    if (level.empty() || FolderExists(level)) continue;
    // EEXIST is tolerated because another process may create the same level in between; the final
    // check still confirms that a folder is there.
    if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return FolderExists(path);
}

}  // namespace platform
