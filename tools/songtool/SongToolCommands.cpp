/*
 * Carries out the song tool's three commands. ReadInput refuses folders and files over the song
 * size limit before reading bytes, and ReadSongText then strips the protection and reports a
 * digest mismatch. Encode normalises a text, parses it with a throwaway Reader only to prove the
 * reader accepts it, and writes the protected text; Check parses the decoded text and prints a
 * summary. Messages the reader collects are printed to the error stream after each parse.
 */
#include "tools/songtool/SongToolCommands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include "platform/IniFile.h"
#include "song/DocumentSongBuilder.h"
#include "song/SongFiles.h"
#include "song/SongProtection.h"
#include "song/SongTextLoader.h"
#include "tools/songtool/FormOnlyContentCheck.h"

namespace songtool {
namespace {

constexpr const char* kTool = "riffbox-songtool: ";

// Collects what the reader would show the user, as readable lines.
class CollectedMessages : public song::SongMessages {
 public:
  void ShowErrorMessage(const std::string& key, const std::string&) override {
    lines.push_back("message " + key);
  }
  void ShowServiceError(const std::string& extraText, int code, int) override {
    // A missing value gets its own wording; every other code is printed as a number with its text.
    if (code == song::kMessageMissingValue) {
      lines.push_back("missing value (" + extraText + ")");
    } else {
      lines.push_back("error " + std::to_string(code) + " " + extraText);
    }
  }
  // Always the default text, so messages keep their built-in wording.
  std::string LookupMessage(const std::string&, const std::string&, const std::string& defaultText) override {
    return defaultText;
  }
  std::vector<std::string> lines;
};

// The tool reads songs of every edition.
class AnySiteSession : public song::SongSession {
 public:
  song::SongSite Site() const override {
    song::SongSite site;
    site.permissionFlags = song::SongSite::kAcceptAnyService;
    return site;
  }
};

// Members are built in declaration order, so the loader, declared last, receives references to
// members already constructed; moving it up would hand it unbuilt objects.
struct Reader {
  FormOnlyContentCheck content;
  song::DocumentSongBuilder builder;
  song::SongView view;
  CollectedMessages messages;
  AnySiteSession session;
  song::SongTextLoader loader{song::SongLoadServices{content, builder, view, messages, session}};
};

std::optional<std::string> ReadInput(const std::string& path, std::ostream& err) {
  std::error_code error;
  // The error code from this test is not checked; a missing file falls through to file_size, which
  // reports it.
  if (std::filesystem::is_directory(path, error)) {
    err << kTool << path << ": is a folder\n";
    return std::nullopt;
  }
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    err << kTool << path << ": cannot read: " << error.message() << "\n";
    return std::nullopt;
  }
  // Checked before reading, so an oversized file is never loaded into memory.
  if (size > song::kMaxSongFileBytes) {
    err << kTool << path << ": too large for a song (" << size << " bytes)\n";
    return std::nullopt;
  }
  auto bytes = platform::ReadFileBytes(path);
  if (!bytes) err << kTool << path << ": cannot read: " << std::strerror(errno) << "\n";
  return bytes;
}

std::optional<std::string> ReadSongText(const std::string& path, std::ostream& err) {
  auto blob = ReadInput(path, err);
  if (!blob) return std::nullopt;
  // Empty when the content does not match its digest; Check then still prints its verdict.
  auto text = song::UnprotectSongText(*blob);
  if (!text) {
    err << kTool << path << ": damaged or not a song file (" << blob->size()
        << " bytes; the content does not match its digest)\n";
  }
  return text;
}

// Editors may save with LF line ends or a byte order mark; the stored form
// has CR LF and none.
std::string NormaliseText(std::string text) {
  if (text.starts_with("\xef\xbb\xbf")) text.erase(0, 3);
  std::string out;
  // Room for about one added CR per 16 chars; the string grows past that if needed.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare LF gets a CR: 'a\nb\r\n' becomes 'a\r\nb\r\n', so an existing CR LF is not
    // doubled.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void PrintMessages(const CollectedMessages& messages, const std::string& path, std::ostream& err) {
  for (const std::string& line : messages.lines) err << kTool << path << ": " << line << "\n";
}

void PrintSummary(const song::SongDocument& song, FormOnlyContentCheck& content, std::ostream& out) {
  const song::SongHeader& header = song.header;
  out << "title: " << header.title << "\n";
  out << "style: " << header.style.styleId << "\n";
  out << "tempo: " << header.style.tempoId << " (" << header.style.bpm << " BPM)\n";
  const std::string keyName = content.KeyName(header.style.keyId);
  out << "key: " << header.style.keyId << (keyName.empty() ? "" : " (" + keyName + ")") << "\n";
  if (header.IsEventSong()) out << "event: " << header.eventNo << "\n";
  out << "parts: " << song.parts.size() << "\n";
  std::map<std::string, int> kinds;
  // std::map keeps kinds sorted by name, so counts print alphabetically: two tracks of kind b and
  // one of kind a give '3 (a 1, b 2)'.
  for (const auto& track : song.tracks) ++kinds[std::string(track->KindName())];
  out << "tracks: " << song.tracks.size();
  if (!kinds.empty()) {
    out << " (";
    bool first = true;
    for (const auto& [kind, count] : kinds) {
      out << (first ? "" : ", ") << kind << " " << count;
      first = false;
    }
    out << ")";
  }
  out << "\n";
}

}  // namespace

int Decode(const std::string& songPath, std::ostream& out, std::ostream& err) {
  auto text = ReadSongText(songPath, err);
  if (!text) return 1;
  out << *text;
  return out.good() ? 0 : 1;
}

int Encode(const std::string& textPath, const std::string& songPath, std::ostream& out, std::ostream& err) {
  auto input = ReadInput(textPath, err);
  if (!input) return 1;
  // Normalised before both the parse and the protection, so the file stores exactly the text that
  // was checked.
  const std::string text = NormaliseText(std::move(*input));

  Reader reader;
  song::SongDocument song;
  const song::SongLoadStatus status =
      reader.loader.LoadSongText(song, text, song::SongDataForm::Text, song::ServiceCheck::Off);
  PrintMessages(reader.messages, textPath, err);
  if (status != song::SongLoadStatus::Loaded) {
    err << kTool << textPath << ": not a song text: " << song::DescribeSongLoadStatus(status) << "\n";
    return 1;
  }
  if (!platform::WriteFileAtomically(songPath, song::ProtectSongText(text))) {
    err << kTool << songPath << ": cannot write: " << std::strerror(errno) << "\n";
    return 1;
  }
  out << "wrote " << songPath << "\n";
  return 0;
}

int Check(const std::string& songPath, std::ostream& out, std::ostream& err) {
  auto text = ReadSongText(songPath, err);
  if (!text) {
    out << "intact: no\n";
    return 1;
  }
  Reader reader;
  song::SongDocument song;
  const song::SongLoadStatus status =
      reader.loader.LoadSongText(song, *text, song::SongDataForm::Text, song::ServiceCheck::Off);
  PrintMessages(reader.messages, songPath, err);
  if (status != song::SongLoadStatus::Loaded) {
    // The digest matched but the text does not parse: still a failure, exit status 1.
    out << "intact: yes, but not readable as a song\n";
    err << kTool << songPath << ": " << song::DescribeSongLoadStatus(status) << "\n";
    return 1;
  }
  out << "intact: yes\n";
  PrintSummary(song, reader.content, out);
  return 0;
}

}  // namespace songtool
