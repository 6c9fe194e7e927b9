/*
 * Saves and opens protected song files and loads songs fetched from a URL, handing the text to the
 * loader with the matching data form and service check. The host supplies the save path, the
 * save-changes question and the remembered folder.
 */
#include "song/SongFiles.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/IniFile.h"
#include "song/SongProtection.h"
#include "song/SongTextValue.h"
#include "song/SongTextWriter.h"
#include "song/UrlUnescape.h"

namespace song {
namespace {

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A file that cannot be sized or is over the size limit is refused before any of it is read.
  if (error || size > kMaxSongFileBytes) return std::nullopt;
  return platform::ReadFileBytes(path);
}

}  // namespace

SongFiles::SongFiles(SongTextLoader& loader, SongFileHost& host, UrlFetcher& fetcher)
    : loader_(loader), host_(host), fetcher_(fetcher) {}

bool SongFiles::SaveSongFile(const SongDocument& song, std::string path, const std::string& titleOverride) {
  const SongLoadServices& services = loader_.Services();
  SongTextWriteOptions options;
  options.slotNumber = -1;
  options.titleOverride = titleOverride;
  options.siteCode = services.session.Site().siteCode;
  std::string text;
  // The text is built before the path is asked for, so a cancelled dialog discards it.
  BuildSongText(text, song, options, services.view);

  if (path.empty()) {
    auto chosen = host_.ChooseSavePath(host_.LastSongFolder());
    if (!chosen) return false;
    path = *chosen;
    // The folder is remembered only when the user picked the path.
    host_.SetLastSongFolder(std::filesystem::path(path).parent_path().string());
  }

  // Unlike a create-and-truncate write, a failure here (full disk, crash)
  // leaves the previous file whole.
  if (!platform::WriteFileAtomically(path, ProtectSongText(text, services.passPhrase))) {
    services.messages.ShowServiceError(path, kMessageFileNotWritable, kStateNone);
    return false;
  }
  return true;
}

SongLoadStatus SongFiles::OpenSongFile(SongDocument& song, const std::string& path) {
  if (!host_.AskSaveChanges()) return SongLoadStatus::Cancelled;
  const SongLoadServices& services = loader_.Services();
  std::optional<std::string> text;
  if (auto blob = ReadSmallFile(path)) text = UnprotectSongText(*blob, services.passPhrase);
  // A read failure and a failed decrypt both end here with the same message.
  if (!text) {
    services.messages.ShowServiceError(path, kMessageFileNotReadable, kStateNone);
    return SongLoadStatus::FileNotReadable;
  }
  return loader_.LoadSongText(song, *text, SongDataForm::Text, ServiceCheck::On);
}

SongLoadStatus SongFiles::OpenSongUrl(SongDocument& song, const std::string& url) {
  auto body = fetcher_.Fetch(url);
  // Fetch failures and bodies under 100 bytes load nothing.
  if (!body || body->size() < kMinSongUrlBodyBytes) return SongLoadStatus::Ignored;
  // Looked up in the body before unescaping, so the field must appear there in readable form.
  const bool plainText = !GetSongTextValue("GENERAL", "file_version", "", *body).empty();
  const std::string data = UrlUnescape(*body);
  return loader_.LoadSongText(song, data, plainText ? SongDataForm::Text : SongDataForm::TextOrProtected,
                              ServiceCheck::Off);
}

}  // namespace song
