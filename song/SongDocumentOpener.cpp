/*
 * Routes a document name to the flow it names: export request, server slot, track list, local file
 * or URL, checked in that order. Before EngineStarted runs, export requests still act, but any
 * other name is only stored for EngineStarted to dispatch, a later name replacing an earlier one.
 * Track-list records go to the builder's AddNormalTrack one by one.
 */
#include "song/SongDocumentOpener.h"

#include <filesystem>

#include "platform/Text.h"
#include "song/SongTextFormat.h"
#include "song/TrackKind.h"

namespace song {
namespace {

// Removes every leading character that occurs in `characters`.
std::string TrimLeadingCharacters(const std::string& text, std::string_view characters) {
  const size_t first = text.find_first_not_of(characters);
  // Example: "EXPORT42" trimmed by "EXPORT" gives "42"; a text made only of these characters gives
  // "".
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool IsExistingFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

// Slot numbers are numbers; a short file name such as "a.rbw" is not one.
bool IsSlotNumber(const std::string& name, size_t maxLength) {
  // Example: "123456789" passes with maxLength 9, "1234567890" does not.
  return name.size() >= 1 && name.size() <= maxLength && platform::IsDecimalDigits(name);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // Example: "a,,b" splits to "a", "" and "b"; an empty text gives one empty string.
    const size_t at = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

SongDocumentOpener::SongDocumentOpener(SongFiles& files) : files_(files) {}

void SongDocumentOpener::OpenSongDocument(SongDocument& song, std::string name) {
  SongFileHost& host = files_.Host();
  // Example: "LOADSLOT:12345" becomes "12345" and then goes through the checks below.
  if (platform::StartsWith(name, "LOADSLOT:")) name = TrimLeadingCharacters(name, "LOADSLOT:");
  if (platform::StartsWith(name, "EXPORT")) {
    const std::string slot = TrimLeadingCharacters(name, "EXPORT");
    if (platform::IsDecimalDigits(slot)) {
      host.LoadServerSlot(slot);
      host.SetExportMode("EXPORT");
    }
    // An export name returns here even when its slot is not digits, so it is never opened as a
    // file or URL.
    return;
  }
  if (!engineStarted_) {
    startupDocument_ = name;
    return;
  }
  if (IsSlotNumber(name, 9)) {
    if (host.AskSaveChanges()) host.LoadServerSlot(name);
    return;
  }
  if (name.find(kTrackListMarker) != std::string::npos) {
    LoadTrackList(song, name);
    return;
  }
  if (IsExistingFile(name)) {
    files_.OpenSongFile(song, name);
  } else {
    files_.OpenSongUrl(song, name);
  }
}

void SongDocumentOpener::EngineStarted(SongDocument& song) {
  if (engineStarted_) return;
  engineStarted_ = true;
  const std::string name = std::move(startupDocument_);
  startupDocument_.clear();
  SongFileHost& host = files_.Host();
  if (name.empty()) {
    host.StartNewSong();
  } else if (IsSlotNumber(name, 6)) {
    host.LoadServerSlot(name);
  } else if (name.find(kTrackListMarker) != std::string::npos) {
    LoadTrackList(song, name);
  } else if (IsExistingFile(name)) {
    OpenSongDocument(song, name);
  } else {
    files_.OpenSongUrl(song, name);
  }
}

size_t SongDocumentOpener::LoadTrackList(SongDocument& song, std::string_view payload) {
  std::string records(payload);
  // Removes every marker, not only the leading one, so the remaining text holds only records.
  for (size_t at; (at = records.find(kTrackListMarker)) != std::string::npos;)
    records.erase(at, kTrackListMarker.size());

  const SongLoadServices& services = files_.Loader().Services();
  size_t added = 0;
  for (const std::string& record : Split(records, '|')) {
    const std::vector<std::string> fields = Split(record, ',');
    // Records with fewer than five fields, including the empty ones between two '|', are skipped.
    if (fields.size() < 5) continue;
    NormalTrackLoad track;
    track.trackId = fields[0];
    track.variationId = fields[1];
    if (!platform::IsDecimalDigits(track.trackId) || !platform::IsDecimalDigits(track.variationId)) continue;
    if (!IsNormalTrackId(track.trackId)) continue;
    track.toneId = services.content.FirstToneOfVariation(track.trackId, track.variationId);
    // A variation without a tone is skipped, since the track needs one.
    if (track.toneId.empty()) continue;
    track.pan = ParseLeadingInt32(fields[2]);
    track.volume = fields[3];
    track.masterVolume = ParseLeadingInt32(fields[4]);
    track.mute = "0";
    track.solo = "0";
    track.fxId = -1;
    if (services.builder.AddNormalTrack(song, track)) ++added;
  }
  return added;
}

}  // namespace song
