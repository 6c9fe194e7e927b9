/*
 * Serves a package's sealed resources to the control: each lookup finds an entry in the table by
 * type and id, opens it with the pass phrase, then parses it or writes it out. Window shaping
 * reads the SHAPE record for a type, or takes the caller's, and sizes the window, view and region
 * from it. Movies come either from loose files under the site-code folder (folder mode) or from
 * the package, deciphered into a uniquely named file that is handed to the loader and then
 * deleted. Server addresses fall back to built-in defaults when the package has no usable pair,
 * and the site code is read once and cached for folder mode.
 */
#include "skin/PackageSkin.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "control/SkinMovies.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace skin {
namespace {

constexpr size_t kUuidTextSize = 37;  // 36 characters and the terminator

// Returns a random UUID in its 36-character lowercase text form, used as the file name of an
// extracted movie.
std::string NewUniqueName() {
  uuid_t id;
  uuid_generate_random(id);
  char text[kUuidTextSize];
  uuid_unparse_lower(id, text);
  return text;
}

// Creates `path` (it must not exist) readable by the user only and writes
// all of `bytes`; on failure nothing is left behind.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
  // O_EXCL makes the open fail rather than reuse a file already at the path, and mode 0600 limits
  // the new file to its owner.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A write interrupted by a signal is retried; any other error, or a write of zero bytes, ends
    // the loop with the count short.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  // Success needs every byte written and a clean close, since close can report a deferred write
  // error; in any other case the partial file is removed.
  if (written == bytes.size() && closed) return true;
  ::unlink(path.c_str());
  return false;
}

int ToPort(std::string_view text) {
  const long long value = platform::ParseLeadingInt(text);
  // Clamps to int range before narrowing, so a parsed 5000000000 becomes INT_MAX instead of a
  // wrapped value.
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

PackageSkin::PackageSkin(std::string_view table, std::string passPhrase, std::string packageFolder)
    : table_(table), passPhrase_(std::move(passPhrase)), packageFolder_(std::move(packageFolder)) {
  // Each movie index below kSkinMovieCount gets its loose-file name; only folder mode reads these
  // names.
  for (int i = 0; i < control::kSkinMovieCount; ++i) {
    movieNames_[static_cast<size_t>(i)] = std::string(control::SkinMovieFileName(i));
  }
}

PackageSkin::~PackageSkin() {
  // The slots hold paths of deciphered movies, and they are unlinked before the rmdir because
  // rmdir removes only an empty directory.
  if (!folderMode_) {
    for (const std::string& path : extracted_) {
      if (!path.empty()) ::unlink(path.c_str());
    }
  }
  if (!privateFolder_.empty()) ::rmdir(privateFolder_.c_str());
}

bool PackageSkin::ShapeWindow(int type, SkinWindow* window, SkinView* view) {
  // With no record, Shape reads the package's SHAPE record for this type.
  return Shape(type, MainArea::kNone, window, view, nullptr);
}

bool PackageSkin::ShapeMainWindow(int type, bool extraArea, SkinWindow* window, SkinView* view,
                                  const control::ShapeRecord* record) {
  // extraArea only matters for the main movie type; Shape ignores the area for every other type.
  return Shape(type, extraArea ? MainArea::kWithStrip : MainArea::kNone, window, view, record);
}

bool PackageSkin::ShapeWindowWith(int type, SkinWindow* window, SkinView* view,
                                  const control::ShapeRecord* record) {
  return Shape(type, MainArea::kNone, window, view, record);
}

bool PackageSkin::Shape(int type, MainArea area, SkinWindow* window, SkinView* view,
                        const control::ShapeRecord* record) {
  // Types outside the movie range and null targets are rejected before any window call is made.
  if (type < 0 || type >= control::kSkinMovieCount || window == nullptr || view == nullptr) return false;
  control::ShapeRecord r;
  // A caller's record wins; otherwise the package's record is read, and a failed read leaves the
  // window untouched.
  if (record != nullptr) {
    r = *record;
  } else if (!GetShape(type, &r)) {
    return false;
  }

  if (type == control::kMovieMain) {
    // The main window keeps its frame: the client area holds the movie and a
    // 10 px margin (110 px with the strip below the movie), and the region
    // is shifted past the frame.
    int frameWidth = 0;
    int frameHeight = 0;
    window->GetFrameSize(frameWidth, frameHeight);
    const bool strip = area == MainArea::kWithStrip;
    // Example: a 400x300 record with a 16x39 frame gives a 416x349 window, or 416x449 with the
    // strip.
    window->SetWindowSize(r.width + frameWidth, r.height + (strip ? 110 : 10) + frameHeight);
    view->MoveView(0, 0, r.width, r.height);
    // The region's left moves by half the frame width, and its top and bottom by the frame height;
    // the strip then adds 95 to the bottom, while without it the bottom is pulled up by 5.
    window->SetRoundRegion(r.left + frameWidth / 2, r.top + frameHeight, r.right,
                           r.bottom + frameHeight + (strip ? 95 : -5), r.cornerWidth, r.cornerHeight);
    return true;
  }
  window->SetWindowSize(r.width, r.height);
  // The loading window draws its movie where it already is.
  if (type != control::kMovieLoading) view->MoveView(0, 0, r.width, r.height);
  window->SetRoundRegion(r.left, r.top, r.right, r.bottom, r.cornerWidth, r.cornerHeight);
  return true;
}

bool PackageSkin::GetShape(int type, control::ShapeRecord* shape) {
  // Only negative types are rejected here; a type with no SHAPE entry fails at the lookup.
  if (shape == nullptr || type < 0) return false;
  const std::optional<std::string_view> sealed = table_.Find("SHAPE", static_cast<uint32_t>(type));
  if (!sealed) return false;
  // A damaged resource or a wrong pass phrase fails here, and text that does not parse fails at
  // the next step; either way *shape is left unchanged.
  const std::optional<std::string> text = OpenResource(*sealed, passPhrase_);
  if (!text) return false;
  const std::optional<control::ShapeRecord> parsed = control::ParseShapeRecord(*text);
  if (!parsed) return false;
  *shape = *parsed;
  return true;
}

bool PackageSkin::GetServer(int kind, std::string* host, int* port) {
  if (host == nullptr || port == nullptr) return false;
  // The site-code kind lies outside 0..3, so it is handled before the range check, and *port is
  // not written.
  if (kind == kSiteCodeKind) {
    const std::optional<std::string_view> sealed = table_.Find("IP", kSiteCodeKind);
    if (!sealed) return false;
    std::optional<std::string> site = OpenResource(*sealed, passPhrase_);
    if (!site) return false;
    *host = std::move(*site);
    return true;
  }
  if (kind < 0 || kind >= kServerKindCount) return false;

  const auto id = static_cast<uint32_t>(kind);
  const std::optional<std::string_view> sealedHost = table_.Find("IP", id);
  const std::optional<std::string_view> sealedPort = table_.Find("PORT", id);
  std::optional<std::string> hostText;
  std::optional<std::string> portText;
  // A resource that is there but does not open is damage, not absence: no
  // fall-back then.
  if (sealedHost && !(hostText = OpenResource(*sealedHost, passPhrase_))) return false;
  if (sealedPort && !(portText = OpenResource(*sealedPort, passPhrase_))) return false;
  // Host and port are taken only as a pair: a missing port, an empty host or no resources at all
  // yield both defaults.
  if (hostText && !hostText->empty() && portText) {
    *host = *hostText;
    *port = ToPort(*portText);
    return true;
  }
  *host = std::string(kDefaultServerHost);
  *port = kDefaultServerPorts[id];
  return true;
}

bool PackageSkin::LoadMovie(CFlashLoadSkeleton* loader, int index, const char* explicitPath) {
  // The index is bounded by kMovieSlots, the size of extracted_ and movieNames_.
  if (loader == nullptr || index < 0 || index >= static_cast<int>(kMovieSlots)) return false;
  // An explicit path is used only when it names an existing file; otherwise the package's own
  // movie is loaded.
  if (explicitPath != nullptr && *explicitPath != '\0' && platform::FileExists(explicitPath)) {
    loader->LoadMovie(0, explicitPath);
    return true;
  }
  const auto slot = static_cast<size_t>(index);
  // A movie file left from an earlier extraction means a load is under way.
  if (!extracted_[slot].empty() && platform::FileExists(extracted_[slot])) return true;
  if (folderMode_) return LoadLooseMovie(*loader, index);

  // Every extraction writes a fresh file; an empty path means the movie is absent, does not open
  // or could not be written.
  const std::string path = ExtractMovie(index);
  if (path.empty()) return false;
  loader->LoadMovie(0, path);
  // The loader has read the movie; no deciphered copy stays on disk.
  ::unlink(path.c_str());
  return true;
}

bool PackageSkin::LoadLooseMovie(CFlashLoadSkeleton& loader, int index) {
  const std::string& name = movieNames_[static_cast<size_t>(index)];
  if (name.empty()) return false;
  // Only a successful, non-empty site code is cached, so a failed read is tried again on the next
  // call.
  if (siteCode_.empty()) {
    std::string site;
    int unusedPort = 0;
    if (!GetServer(kSiteCodeKind, &site, &unusedPort) || site.empty()) return false;
    siteCode_ = std::move(site);
  }
  // Editions other than the first prefix their movie files with the site code.
  const std::string fileName = siteCode_ == "QLN" ? name : siteCode_ + "_" + name;
  // Example: package folder F, site code S and movie name N give F/S/S_N, or F/S/N when the code
  // is "QLN".
  const std::string path = platform::JoinPath(platform::JoinPath(packageFolder_, siteCode_), fileName);
  if (!platform::FileExists(path)) return false;
  loader.LoadMovie(0, path);
  return true;
}

std::string PackageSkin::ExtractMovie(int index) {
  const auto slot = static_cast<size_t>(index);
  // Clearing first means a failed extraction leaves no stale path for LoadMovie's check or for the
  // destructor.
  extracted_[slot].clear();
  const std::optional<std::string_view> sealed = table_.Find("SWF", static_cast<uint32_t>(index));
  if (!sealed) return {};
  // The lookup comes before the folder, so a movie that is not in the package makes no private
  // folder.
  const std::string folder = ExtractFolder();
  if (folder.empty()) return {};
  const std::optional<std::string> movie = OpenResource(*sealed, passPhrase_);
  if (!movie) return {};
  const std::string path = platform::JoinPath(folder, NewUniqueName());
  if (!WriteNewFile(path, *movie)) return {};
  extracted_[slot] = path;
  return path;
}

std::string PackageSkin::ExtractFolder() {
  // Only an absolute XDG_RUNTIME_DIR that exists as a folder is used; otherwise the private folder
  // is used.
  if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (platform::FolderExists(runtime)) return runtime;
  }
  if (privateFolder_.empty()) {
    std::string pattern = platform::JoinPath(platform::TempFolder(), "riffbox-skin-XXXXXX");
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700; privateFolder_
    // is set only on success, so a failure is tried again on the next call.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    privateFolder_ = std::move(pattern);
  }
  return privateFolder_;
}

}  // namespace skin
