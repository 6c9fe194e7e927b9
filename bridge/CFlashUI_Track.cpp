/*
 * Routes the track-editing commands of the Flash front end to the song's track list and the
 * engine's timeline, instrument and preview services. The constructor registers handlers in
 * commands_, then the effect commands through AddEffectCommands, and Dispatch falls back to
 * CFlashUI_Part. Most handlers turn a track index into a track through TrackOfId, and the insert
 * and copy paths check RoomForAnotherTrack first. App_GetTimbreItemList records its track in
 * toneTrack_, which App_PreplayTimbre later reads, so tone previews follow the last tone list
 * sent. Lists are answered as tables, queries as one number or string.
 */
#include "bridge/CFlashUI_Track.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "bridge/FlashValues.h"
#include "content/CData_Theme1.h"
#include "content/CData_TrackTable.h"
#include "content/CatalogQueries.h"
#include "content/ContentCatalogs.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "engine/CEngineMain.h"
#include "engine/InstrumentChoices.h"
#include "engine/PreviewRequests.h"
#include "platform/Text.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "song/CData_NormalTrack.h"
#include "song/TrackKind.h"

namespace {

// Compares byte by byte after std::tolower on each char cast to unsigned char. Strings of
// different length never match, so "on" equals "ON" but "ON " does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Instrument rows: name, id, colour, first group, further text, "0", then the
// three marks when there are three.
void AddInstrumentRows(CFlashReply& reply, const std::vector<engine::InstrumentChoice>& rows) {
  for (const engine::InstrumentChoice& row : rows) {
    const std::string& m = row.marks;
    // Marks are split one character per column only when there are at least three; characters
    // after the third are ignored. "101" gives columns "1", "0", "1". A shorter string drops all
    // three mark columns, so rows in one table can differ in width.
    if (m.size() >= 3)
      reply.AddRow({row.name, row.id, row.colour, bridge::FlagText(row.firstGroup), row.note, "0", m.substr(0, 1),
                    m.substr(1, 1), m.substr(2, 1)});
    else
      reply.AddRow({row.name, row.id, row.colour, bridge::FlagText(row.firstGroup), row.note, "0"});
  }
}

// Track kinds of App_GetTrackCount: 0 instrument, 1 effect, 2 record, 3
// lyrics; another kind matches no track.
bool OfCountKind(const CData_Track& track, int kind) {
  switch (kind) {
    // Kind 0 counts every track that kinds 1 to 3 would not.
    case 0: return !track.IsEffect() && !track.IsRecord() && !track.IsGasa();
    case 1: return track.IsEffect();
    case 2: return track.IsRecord();
    case 3: return track.IsGasa();
    default: return false;
  }
}

}  // namespace

// AddEffectCommands adds its commands to the same table after these.
CFlashUI_Track::CFlashUI_Track() {
  commands_.Add("App_InsertTrackVariation", this, &CFlashUI_Track::App_InsertTrackVariation);
  commands_.Add("App_DeleteTrackVariation", this, &CFlashUI_Track::App_DeleteTrackVariation);
  commands_.Add("App_GetMusicInstItemList", this, &CFlashUI_Track::App_GetMusicInstItemList);
  commands_.Add("App_GetMusicInstItemListForChange", this, &CFlashUI_Track::App_GetMusicInstItemListForChange);
  commands_.Add("App_GetMusicInstItemListForTrack", this, &CFlashUI_Track::App_GetMusicInstItemListForTrack);
  commands_.Add("App_CopyPasteTrackVariation", this, &CFlashUI_Track::App_CopyPasteTrackVariation);
  commands_.Add("App_SetTrackVariation", this, &CFlashUI_Track::App_SetTrackVariation);
  commands_.Add("App_GetTimbreItemList", this, &CFlashUI_Track::App_GetTimbreItemList);
  commands_.Add("App_SetTimbreVariation", this, &CFlashUI_Track::App_SetTimbreVariation);
  commands_.Add("App_MoveTrackVariation", this, &CFlashUI_Track::App_MoveTrackVariation);
  commands_.Add("App_PreplayTrackVariation", this, &CFlashUI_Track::App_PreplayTrackVariation);
  commands_.Add("App_PreplayTimbre", this, &CFlashUI_Track::App_PreplayTimbre);
  commands_.Add("App_IsTrackMuteSolo", this, &CFlashUI_Track::App_IsTrackMuteSolo);
  commands_.Add("App_RecommendTitle", this, &CFlashUI_Track::App_RecommendTitle);
  commands_.Add("App_RecommendList", this, &CFlashUI_Track::App_RecommendList);
  commands_.Add("App_PreplayRecommend", this, &CFlashUI_Track::App_PreplayRecommend);
  commands_.Add("App_EventRecommendList", this, &CFlashUI_Track::App_EventRecommendList);
  commands_.Add("App_EventRecommendTitle", this, &CFlashUI_Track::App_EventRecommendTitle);
  commands_.Add("App_GetTrackCount", this, &CFlashUI_Track::App_GetTrackCount);
  commands_.Add("App_GetTrackFirstIndex", this, &CFlashUI_Track::App_GetTrackFirstIndex);
  commands_.Add("App_SetTrackNewName", this, &CFlashUI_Track::App_SetTrackNewName);
  commands_.Add("App_SetBlockOffForTrack", this, &CFlashUI_Track::App_SetBlockOffForTrack);
  commands_.Add("App_TrackInit", this, &CFlashUI_Track::App_TrackInit);
  AddEffectCommands();
}

// Returns false only when neither this table nor CFlashUI_Part::Dispatch handled the request.
bool CFlashUI_Track::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Part::Dispatch(request);
}

// Returns true without a core or when PartLimitApplies is false. Otherwise it returns true only
// while the song holds fewer than kMaxTracks tracks. At the limit it shows the track-limit error
// when a reporter exists and returns false, and callers then stop.
bool CFlashUI_Track::RoomForAnotherTrack() const {
  // The same edition rule as the part limit.
  if (core() == nullptr || !core()->PartLimitApplies()) return true;
  if (static_cast<int>(core()->Song().tracks.size()) < kMaxTracks) return true;
  if (const settings::MessageReporter* reporter = Reporter())
    reporter->ShowErrorMessage(settings::msg::kErrorTrackLimit, settings::Delivery::Send);
  return false;
}

// Returns the track at index, or null when there is no core, the index is out of range, or a given
// trackId differs from the track's id. An empty trackId matches any track, which is how every
// caller here uses it. A non-null result also means core() is set.
CData_Track* CFlashUI_Track::TrackOfId(int index, std::string_view trackId) const {
  if (core() == nullptr) return nullptr;
  auto& tracks = core()->Song().tracks;
  if (index < 0 || index >= static_cast<int>(tracks.size())) return nullptr;
  CData_Track* track = tracks[static_cast<size_t>(index)].get();
  return trackId.empty() || track->TrackId() == trackId ? track : nullptr;
}

// Adds an effect track with mute and solo "0" and volume "700", and returns the index from
// AddTrack. It dereferences core() without a check, so callers must have one.
int CFlashUI_Track::InsertEffectTrack() {
  engine::TrackRequest plan;
  plan.trackId = std::string(song::kEffectTrackId);
  plan.mute = "0";
  plan.solo = "0";
  plan.volume = "700";
  return core()->Timeline().AddTrack(plan);
}

// Resolves instrumentId and adds a track of the matching kind. Record tracks go through the
// recorder, effect and lyrics tracks through AddTrack, and any other through InsertInstrument.
// Nothing is added at the track limit or when the id does not resolve. Callers must ensure core()
// is set, since RoomForAnotherTrack returns true without one.
void CFlashUI_Track::InsertInstrumentTrack(const std::string& instrumentId) {
  if (!RoomForAnotherTrack()) return;
  const std::optional<engine::InstrumentChoice> choice = engine::ResolveInstrument(*core(), instrumentId);
  if (!choice) return;
  if (choice->trackId == song::kRecordTrackId) {
    const int index = core()->Recorder().AddRecordTrackAfterNotice();
    // The new track becomes the song's record track only when a valid index came back and none was
    // set before, so an existing record track index is kept.
    if (index >= 0 && core()->RecordTrackIndex() < 0) core()->SetRecordTrackIndex(index);
  } else if (choice->trackId == song::kEffectTrackId) {
    (void)InsertEffectTrack();
  } else if (choice->trackId == song::kGasaTrackId) {
    engine::TrackRequest plan;
    plan.trackId = choice->trackId;
    (void)core()->Timeline().AddTrack(plan);  // a second lyrics track is refused with its warning
  } else {
    (void)engine::InsertInstrument(*core(), *choice);
  }
}

void CFlashUI_Track::App_InsertTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_InsertTrackVariation");
  const std::string& instrumentId = request.Text(0);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  if (core() == nullptr) return;
  // Any running preview is stopped before the track is added.
  engine::StopPreview(*core());
  InsertInstrumentTrack(instrumentId);
}

void CFlashUI_Track::App_DeleteTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_DeleteTrackVariation");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  bool deleted = false;
  const settings::MessageReporter* reporter = Reporter();
  // The confirmation dialog is shown only for a valid index with a reporter. An invalid index, a
  // missing reporter or a No answer all leave deleted false.
  if (TrackOfId(track, {}) != nullptr && reporter != nullptr &&
      reporter->ShowMessageDialog(settings::msg::kAskDeleteTrack, settings::MessageType::YesNo) ==
          settings::kResultYes)
    deleted = core()->Timeline().DeleteTrack(track);
  // Replies 1 when the track was deleted, otherwise 0.
  CFlashReply(view()).ReturnNumber(deleted ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_GetMusicInstItemList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetMusicInstItemList");
  const std::string& instrumentId = request.Text(0);
  const std::string& rank = request.Text(1);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  bridge::TraceArgument(1, "랭크", rank);
  CFlashReply reply(view());
  if (core() != nullptr) {
    // The rank names the genre that ranks the list; digits only.
    const bool genre = !rank.empty() && std::all_of(rank.begin(), rank.end(), ::isdigit);
    // Example: rank "12" is passed on, while "" or "A1" becomes an empty string.
    AddInstrumentRows(reply, engine::InstrumentChoices(*core(), instrumentId, genre ? rank : std::string()));
  }
  reply.ReturnTable();
}

void CFlashUI_Track::App_GetMusicInstItemListForChange(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetMusicInstItemListForChange");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  CFlashReply reply(view());
  const CData_Track* owner = TrackOfId(track, {});
  // Only normal tracks get choices, listed by the track's own id. A non-null owner implies core()
  // is set.
  if (owner != nullptr && song::IsNormalTrackId(owner->TrackId()))
    AddInstrumentRows(reply, engine::InstrumentChoices(*core(), owner->TrackId()));
  reply.ReturnTable();
}

void CFlashUI_Track::App_GetMusicInstItemListForTrack(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetMusicInstItemListForTrack");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  CFlashReply reply(view());
  // Unlike the ForChange variant, this lists choices for a track of any kind.
  if (const CData_Track* owner = TrackOfId(track, {}))
    AddInstrumentRows(reply, engine::InstrumentChoices(*core(), owner->TrackId()));
  reply.ReturnTable();
}

void CFlashUI_Track::App_CopyPasteTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_CopyPasteTrackVariation");
  const int target = request.Number(0);
  const int source = request.Number(1);
  bridge::TraceArgument(1, "대상트랙", target);
  bridge::TraceArgument(1, "원본트랙", source);
  // The limit is checked before CopyTrack, and CopyTrack's result is not reported back.
  if (core() == nullptr || !RoomForAnotherTrack()) return;
  (void)core()->Timeline().CopyTrack(target, source);
}

void CFlashUI_Track::App_SetTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetTrackVariation");
  const int track = request.Number(0);
  const std::string& instrumentId = request.Text(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  const CData_Track* owner = TrackOfId(track, {});
  if (owner == nullptr) return;
  // Returns with no effect for an unknown track, an unresolved instrument, a choice without a
  // variation id, or one whose trackId differs from the track's. No reply is sent in any case.
  const std::optional<engine::InstrumentChoice> choice = engine::ResolveInstrument(*core(), instrumentId);
  // An instrument of another kind of track is not a change of this one.
  if (!choice || choice->variationId.empty() || choice->trackId != owner->TrackId()) return;
  (void)core()->Timeline().SetTrackVariation(track, choice->variationId);
}

void CFlashUI_Track::App_GetTimbreItemList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetTimbreItemList");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  if (core() == nullptr) return;
  const std::vector<engine::ToneChoice> tones = engine::ToneChoices(*core(), track);
  if (tones.empty()) return;  // a track without tones gets no answer
  // toneTrack_ changes only when a list is actually sent, so App_PreplayTimbre keeps using the
  // last track that had tones.
  toneTrack_ = track;
  const CData_TrackTable* table = nullptr;
  if (const CData_Track* owner = TrackOfId(track, {})) table = owner->catalogEntry;
  // The colour comes from the track's catalog entry and is 0 when there is none.
  const uint32_t colour = table != nullptr ? static_cast<uint32_t>(table->color) : 0;
  CFlashReply reply(view());
  int position = 0;
  for (const engine::ToneChoice& tone : tones) {
    // Tone numbers are 1-based positions in ToneChoices order, the numbering
    // App_SetTimbreVariation and App_PreplayTimbre expect.
    const std::string number = platform::Format("%d", ++position);
    const std::string display = tone.toneNumber + ". " + tone.name;
    // marks always has three characters. The middle one is the first character of hit, or "0" when
    // hit is empty. Hit "1" gives "010"; an empty hit gives "000".
    const std::string marks = "0" + (tone.hit.empty() ? std::string("0") : tone.hit.substr(0, 1)) + "0";
    reply.AddRow({tone.name, number, bridge::FormatColour(colour), display, marks.substr(0, 1), marks.substr(1, 1),
                  marks.substr(2, 1)});
  }
  reply.ReturnTable();
}

void CFlashUI_Track::App_SetTimbreVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetTimbreVariation");
  const int track = request.Number(0);
  const int position = request.Number(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "음색번호", position);
  if (core() == nullptr) return;
  const std::vector<engine::ToneChoice> tones = engine::ToneChoices(*core(), track);
  // Tones are rebuilt for the requested track, and the 1-based position must fall within them; out
  // of range changes nothing.
  if (position < 1 || position > static_cast<int>(tones.size())) return;
  const engine::ToneChoice& tone = tones[static_cast<size_t>(position - 1)];
  if (!core()->Timeline().SetTrackTone(track, tone.toneId)) return;
  // The front end is notified only after SetTrackTone succeeds, with the tone number parsed from
  // its leading digits.
  core()->Pusher().Push("Flash_SetTimbreVariation",
                        {track, tone.name, static_cast<int>(platform::ParseLeadingInt(tone.toneNumber))});
}

void CFlashUI_Track::App_MoveTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_MoveTrackVariation");
  const int target = request.Number(0);
  const int source = request.Number(1);
  // Only the exact, case-sensitive text "TRUE" places the track before the target; anything else
  // places it after.
  const bool before = request.Text(2) == "TRUE";
  bridge::TraceArgument(1, "대상트랙", target);
  bridge::TraceArgument(1, "옮길트랙", source);
  bridge::TraceArgument(1, "위치", before ? "앞" : "뒤");
  bool moved = false;
  // A move needs two valid, different indices.
  if (TrackOfId(target, {}) != nullptr && TrackOfId(source, {}) != nullptr && target != source) {
    // MoveTrack takes the index the track ends at.
    int to = before ? target : target + 1;
    // Taking the source out first shifts later indices down by one. With source 0, target 2 and
    // after, to starts at 3 and becomes 2. With source 4, target 1 and before, to stays 1.
    if (source < to) --to;
    // When the computed index equals source the track would not move, so MoveTrack is skipped and
    // 0 is returned.
    moved = to != source && core()->Timeline().MoveTrack(source, to);
  }
  CFlashReply(view()).ReturnNumber(moved ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_PreplayTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_PreplayTrackVariation");
  const std::string& instrumentId = request.Text(0);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  if (core() == nullptr) return;
  const auto choice = engine::ResolveInstrument(*core(), instrumentId);
  // An unresolved id still calls StartPreview, with an empty path.
  engine::StartPreview(*core(), choice ? choice->previewPath : std::string());
}

void CFlashUI_Track::App_PreplayTimbre(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_PreplayTimbre");
  const int position = request.Number(0);
  bridge::TraceArgument(1, "음색번호", position);
  if (core() == nullptr) return;
  // Uses toneTrack_, the track of the last tone list sent, not a track from this request. An
  // out-of-range position previews an empty path.
  const std::vector<engine::ToneChoice> tones = engine::ToneChoices(*core(), toneTrack_);
  const bool known = position >= 1 && position <= static_cast<int>(tones.size());
  engine::StartPreview(*core(), known ? tones[static_cast<size_t>(position - 1)].previewPath : std::string());
}

void CFlashUI_Track::App_IsTrackMuteSolo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_IsTrackMuteSolo");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  const CData_Track* owner = TrackOfId(track, {});
  // Solo first: a soloed track is heard whatever its mute flag says.
  const char* state = owner == nullptr ? "NORMAL" : owner->solo ? "SOLO" : owner->mute ? "MUTE" : "NORMAL";
  CFlashReply(view()).ReturnString(state, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_RecommendTitle(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_RecommendTitle");
  std::string title;
  if (core() != nullptr && core()->Queries() != nullptr) {
    try {
      const std::string& tempo = core()->Song().header.style.tempoId;
      // With no tempo id on the style, "2" is used as the query key. Only the first cell of the
      // first parsed row becomes the title.
      const auto rows = content::ParseListText(core()->Queries()->Recommendations(tempo.empty() ? "2" : tempo));
      if (!rows.empty() && !rows[0].empty()) title = rows[0][0];
    } catch (const CppSQLite3Exception&) {
    }
  }
  CFlashReply(view()).ReturnString(title, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_RecommendList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_RecommendList");
  const std::string& instrumentId = request.Text(0);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  CFlashReply reply(view());
  // Uses the same row layout as the instrument lists, filled from the recommendation query for
  // this instrument.
  if (core() != nullptr) AddInstrumentRows(reply, engine::RecommendedInstruments(*core(), instrumentId));
  reply.ReturnTable();
}

void CFlashUI_Track::App_PreplayRecommend(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_PreplayRecommend");
  const std::string& instrumentId = request.Text(0);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  if (core() == nullptr) return;
  const auto choice = engine::ResolveInstrument(*core(), instrumentId);
  engine::StartPreview(*core(), choice ? choice->previewPath : std::string());
}

void CFlashUI_Track::App_EventRecommendList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_EventRecommendList");
  const std::string& instrumentId = request.Text(0);
  bridge::TraceArgument(1, "악기아이디", instrumentId);
  CFlashReply reply(view());
  if (core() != nullptr) AddInstrumentRows(reply, engine::EventRecommendedInstruments(*core(), instrumentId));
  reply.ReturnTable();
}

void CFlashUI_Track::App_EventRecommendTitle(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_EventRecommendTitle");
  std::string title;
  if (core() != nullptr)
    if (const auto event = engine::EventInstrumentsOf(*core())) title = event->title;
  CFlashReply(view()).ReturnString(title, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_GetTrackCount(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetTrackCount");
  const int kind = request.Number(0);
  bridge::TraceArgument(1, "트랙종류", kind);
  int count = 0;
  if (core() != nullptr)
    for (const auto& track : core()->Song().tracks) count += OfCountKind(*track, kind) ? 1 : 0;
  CFlashReply(view()).ReturnNumber(count, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_GetTrackFirstIndex(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetTrackFirstIndex");
  const int kind = request.Number(0);
  bridge::TraceArgument(1, "트랙종류", kind);
  int first = -1;
  if (core() != nullptr) {
    const auto& tracks = core()->Song().tracks;
    // The loop stops at the first match. The reply is -1 when no track matches or there is no
    // core.
    for (size_t i = 0; i < tracks.size() && first < 0; ++i)
      if (OfCountKind(*tracks[i], kind)) first = static_cast<int>(i);
  }
  CFlashReply(view()).ReturnNumber(first, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_SetTrackNewName(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetTrackNewName");
  const int track = request.Number(0);
  const std::string& name = request.Text(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "트랙이름", name);
  CData_Track* owner = TrackOfId(track, {});
  if (owner == nullptr) return;
  // The name is written straight to the track, so the song is marked modified and the front end is
  // notified here, with the track's special kind.
  owner->trackName = name;
  core()->Timeline().SetModified(true);
  core()->Pusher().Push("Flash_SetTrackVariation", {track, name, engine::CStatic_Track::SpecialKind(*owner)});
}

void CFlashUI_Track::App_SetBlockOffForTrack(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetBlockOffForTrack");
  const int track = request.Number(0);
  const std::string& onOff = request.Text(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "온오프", onOff);
  // Any text other than a case-insensitive "ON" turns the blocks off. An invalid track is ignored.
  if (TrackOfId(track, {}) != nullptr) core()->Timeline().SetTrackBlocks(track, EqualsIgnoringCase(onOff, "ON"), false);
}

void CFlashUI_Track::App_TrackInit(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_TrackInit");
  const settings::MessageReporter* reporter = Reporter();
  // Tracks are reset only after a Yes. No core, no reporter or any other answer leaves the song
  // untouched.
  if (core() == nullptr || reporter == nullptr ||
      reporter->ShowMessageDialog(settings::msg::kAskResetTracks, settings::MessageType::YesNo) !=
          settings::kResultYes)
    return;
  // Tracks are deleted before the catalog checks, so with no catalogs or an empty first theme the
  // song is left with no tracks.
  core()->Timeline().DeleteAllTracks();
  if (core()->Catalogs() == nullptr) return;
  const auto& themes = core()->Catalogs()->Themes();
  if (themes.empty() || themes.front()->variations.empty()) return;
  engine::StopPreview(*core());
  if (core()->Song().header.IsEventSong()) {
    // The event's own tracks: every variation of its theme.
    for (size_t t = 0; t < themes.size(); ++t) {
      // Only the first theme whose eventId matches is used. Ids come from 1-based theme and
      // variation indices, so the third theme's first variation gives "17_3_1". Each insert checks
      // the track limit separately.
      if (themes[t]->eventId != core()->Song().header.eventNo) continue;
      for (size_t v = 0; v < themes[t]->variations.size(); ++v)
        InsertInstrumentTrack(platform::Format("17_%d_%d", static_cast<int>(t + 1), static_cast<int>(v + 1)));
      break;
    }
    return;
  }
  // The generator is reseeded from the clock on every call, then picks one variation of the first
  // theme.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // r is 1-based: with four variations, rand() % 4 + 1 lies in 1..4.
  const int r = std::rand() % static_cast<int>(themes.front()->variations.size()) + 1;
  // The category is 17 when the style's tempo id is "2" and 31 otherwise. With r = 3 the id
  // becomes "17_1_3" or "31_1_3".
  const int category = core()->Song().header.style.tempoId == "2" ? 17 : 31;
  InsertInstrumentTrack(platform::Format("%d_%d_%d", category, 1, r));
}
