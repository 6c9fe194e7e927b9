// Reads a song text (format: see SongTextWriter.h) into the song document.
//
// The text is checked before the current song is touched: it must be
// readable (or decryptable when protected data is allowed), carry
// file_version >= 970 (after every "0." is removed), come from this service
// edition when the service check is on, and name a styleid. The owner
// (userid) may be empty or missing: a song made by a user who never logged
// in has none and must open again. Only then is the song cleared and rebuilt, section by section, through the
// SongBuilder. Ids read from the text must be decimal digits before they go
// to the content checks; a track whose ids fail a check is skipped.
#pragma once

#include <string>
#include <string_view>

#include "song/SongBuilder.h"
#include "song/SongContentCheck.h"
#include "song/SongDocument.h"
#include "song/SongLoadStatus.h"
#include "song/SongMessages.h"
#include "song/SongProtection.h"
#include "song/SongSession.h"
#include "song/SongTextIndex.h"
#include "song/SongView.h"

namespace song {

// The placeholder title of old songs and what replaces it where the site
// option asks for it.
inline constexpr const char* kPlaceholderTitle = "제목을 입력해 주세요.(20자이내)";
inline constexpr const char* kPlaceholderTitleReplacement = "CLICK to add a song title (up to 40 characters)";
inline constexpr const char* kDefaultEffectTrackName = "효과음트랙";

enum class SongDataForm { Text, TextOrProtected };
enum class ServiceCheck { Off, On };

struct SongLoadServices {
  SongContentCheck& content;
  SongBuilder& builder;
  SongView& view;
  SongMessages& messages;
  const SongSession& session;
  std::string passPhrase = std::string(kDefaultSongPassPhrase);
};

class SongTextLoader {
 public:
  explicit SongTextLoader(SongLoadServices services);

  // data is UTF-8 song text or, with TextOrProtected, possibly a protected
  // blob (recognised by file_version not being visible in it).
  SongLoadStatus LoadSongText(SongDocument& song, std::string_view data, SongDataForm form,
                              ServiceCheck check);

  const SongLoadServices& Services() const { return services_; }

 private:
  SongLoadStatus CheckText(SongTextIndex& text, ServiceCheck check);
  void ReportMissing(const std::string& section, const std::string& key);
  void LoadGeneral(SongDocument& song, SongTextIndex& text);
  void LoadParts(SongDocument& song, SongTextIndex& text);
  void LoadNormalTracks(SongDocument& song, SongTextIndex& text);
  bool LoadEffectTrack(SongDocument& song, SongTextIndex& text, const std::string& section, bool legacy);
  void LoadEffectTracks(SongDocument& song, SongTextIndex& text);
  void LoadGasaTracks(SongDocument& song, SongTextIndex& text);
  void LoadRecordTracks(SongDocument& song, SongTextIndex& text);

  SongLoadServices services_;
};

}  // namespace song
