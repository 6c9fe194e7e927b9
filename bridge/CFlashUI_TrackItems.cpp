// CFlashUI_Track: effect-sound tracks and items, takes on record tracks,
// track effect presets and the lyrics track (see CFlashUI_Track.h).
#include "bridge/CFlashUI_Track.h"

#include <algorithm>

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "bridge/FlashValues.h"
#include "content/BlockQueries.h"
#include "content/CatalogQueries.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "content/SoundNames.h"
#include "engine/CEngineMain.h"
#include "engine/PreviewRequests.h"
#include "platform/Text.h"
#include "services/LyricsService.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/TrackKind.h"

namespace {

// Accepts only a non-empty run of at most 18 ASCII digits, so a sign, a space, "NaN" or an empty
// id fails; every id the movie sends is checked with it before it reaches a query or a parse.
bool IsDigits(const std::string& text) {
  return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits on every '_' and keeps empty fields: "3_12_405" gives {"3","12","405"}, an empty id gives
// one empty field, and a trailing '_' adds an empty last field, so the result always has at least
// one entry.
std::vector<std::string> Fields(const std::string& id) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = id.find('_', start);
    fields.push_back(id.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// The effect block of an effect-sound id ("<category>_<group>_<item>"): its
// item when the content database knows it, else empty.
std::string EffectBlockOf(engine::CEngineMain& core, const std::string& effectId) {
  // Fields past the third are ignored. Fewer than three fields, a non-digit item, no database or a
  // query error all give the empty result, which every caller treats as an unknown sound.
  const std::vector<std::string> fields = Fields(effectId);
  if (fields.size() < 3 || !IsDigits(fields[2]) || core.Queries() == nullptr) return {};
  try {
    if (!content::BlockQueries(*core.Queries()).EffectBlockInfo(fields[2]).found) return {};
  } catch (const CppSQLite3Exception&) {
    return {};
  }
  return fields[2];
}

// Built fresh for each lyrics call from the core's message server and the configured site area,
// with "0" passed as the fallback for that setting.
services::ServiceContext LyricsContext(engine::CEngineMain& core) {
  services::ServiceContext context;
  context.messageServer = core.MessageServer();
  context.siteArea = core.Settings().ReadText(settings::config::kGeneral, settings::config::kSiteArea, "0");
  // The panel waits for these; a silent library must not hold the program long.
  context.connectTimeoutMs = 3000;
  context.totalTimeoutMs = 8000;
  return context;
}

// Pairs ids and names by index and stops at the shorter list, so an id without a name, or a name
// without an id, is dropped instead of being shown with a blank.
void AddIdNameRows(CFlashReply& reply, const services::IdNameList& list) {
  for (size_t i = 0; i < list.ids.size() && i < list.names.size(); ++i) reply.AddRow({list.ids[i], list.names[i]});
}

}  // namespace

// Registers the commands for effect items, takes, track presets and lyrics in commands_. Each one
// is bound to this object under the name the movie sends.
void CFlashUI_Track::AddEffectCommands() {
  commands_.Add("App_InsertEffectTrackVariation", this, &CFlashUI_Track::App_InsertEffectTrackVariation);
  commands_.Add("App_GetEffectItemList", this, &CFlashUI_Track::App_GetEffectItemList);
  commands_.Add("App_PrePlayEffectItem", this, &CFlashUI_Track::App_PrePlayEffectItem);
  commands_.Add("App_InsertEffectItem", this, &CFlashUI_Track::App_InsertEffectItem);
  commands_.Add("App_DeleteEffectItem", this, &CFlashUI_Track::App_DeleteEffectItem);
  commands_.Add("App_CopyPasteEffectItem", this, &CFlashUI_Track::App_CopyPasteEffectItem);
  commands_.Add("App_MoveEffectItem", this, &CFlashUI_Track::App_MoveEffectItem);
  commands_.Add("App_SetDefaultRecordTrackVariation", this, &CFlashUI_Track::App_SetDefaultRecordTrackVariation);
  commands_.Add("App_DeleteRecordItem", this, &CFlashUI_Track::App_DeleteRecordItem);
  commands_.Add("App_SetRecordTrackMono", this, &CFlashUI_Track::App_SetRecordTrackMono);
  commands_.Add("App_GetRecordTrackMono", this, &CFlashUI_Track::App_GetRecordTrackMono);
  commands_.Add("App_IsRecordActiveTrack", this, &CFlashUI_Track::App_IsRecordActiveTrack);
  commands_.Add("App_GetFxList", this, &CFlashUI_Track::App_GetFxList);
  commands_.Add("App_SetFx", this, &CFlashUI_Track::App_SetFx);
  commands_.Add("App_GetFx", this, &CFlashUI_Track::App_GetFx);
  commands_.Add("App_GetGasaCateList", this, &CFlashUI_Track::App_GetGasaCateList);
  commands_.Add("App_GetGasaTitleList", this, &CFlashUI_Track::App_GetGasaTitleList);
  commands_.Add("App_GetGasa", this, &CFlashUI_Track::App_GetGasa);
  commands_.Add("App_GetGasaForTrack", this, &CFlashUI_Track::App_GetGasaForTrack);
  commands_.Add("App_SetGasaForTrack", this, &CFlashUI_Track::App_SetGasaForTrack);
}

// Used by copy and move, but not by App_InsertEffectItem, which places items at the raw time. A
// time below zero, or at or past the song end, is refused. When the song end is 0 or less, only
// the lower bound applies.
int CFlashUI_Track::SnappedEffectTime(int timeMs) const {
  const int songEnd = core()->Timeline().SongEndMs();
  if (timeMs < 0 || (songEnd > 0 && timeMs >= songEnd)) return -1;
  const CData_TempStyle& style = core()->Song().header.style;
  const int snap = core()->Settings().ReadInt(settings::config::kOptions, settings::config::kEffectTrackSnap, 0);
  // The snap step comes from the options setting and from the style's beats per bar and bpm. For
  // example, with a song end of 60000, a drop at 59900 that snaps to 60000 falls back to 59900,
  // while one that snaps to 59500 keeps 59500.
  const int snapped = engine::SnapEffectPosition(timeMs, snap, style.BeatsPerBarValue(), style.bpm);
  // Rounding up past the last step of the song keeps the item inside it.
  return songEnd > 0 && snapped >= songEnd ? timeMs : snapped;
}

void CFlashUI_Track::App_InsertEffectTrackVariation(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_InsertEffectTrackVariation");
  // Nothing happens without a core, and nothing happens when the track limit check fails (that
  // check shows its own message). No reply is sent, and the new track's index is dropped.
  if (core() == nullptr || !RoomForAnotherTrack()) return;
  (void)InsertEffectTrack();
}

void CFlashUI_Track::App_GetEffectItemList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetEffectItemList");
  const std::string& category = request.Text(0);
  bridge::TraceArgument(1, "효과음 카테고리", category);
  CFlashReply reply(view());
  content::CatalogQueries* queries = core() != nullptr ? core()->Queries() : nullptr;
  // "" lists the effect tracks, "<track>" its tones, "<track>_<tone>" the
  // tone's sounds; only sounds can be placed ("TRUE").
  const std::vector<std::string> fields = category.empty() ? std::vector<std::string>{} : Fields(category);
  // all_of over no fields is true, so the empty category passes. Three or more fields, or any
  // non-digit field, give an empty table. With two fields only the tone field, fields[1], goes to
  // the query.
  const bool digits = std::all_of(fields.begin(), fields.end(), IsDigits);
  if (queries != nullptr && digits && fields.size() <= 2) {
    std::string list;
    try {
      list = fields.empty() ? queries->EffectTracks()
             : fields.size() == 1 ? queries->EffectTones(fields[0])
                                  : queries->EffectBlocks(fields[1]);
    } catch (const CppSQLite3Exception&) {
      // A database error counts as an empty list, so the movie still receives a table, just with
      // no rows.
      list.clear();
    }
    const char* sounds = bridge::FlagText(fields.size() == 2);
    // Rows with fewer than two columns are skipped. The id appends the row's own id to the
    // category: category "3" and row id "12" give "3_12", which the movie can send back to list
    // the next level down.
    for (const content::ListRow& row : content::ParseListText(list)) {
      if (row.size() < 2) continue;
      const std::string id = category.empty() ? row[0] : category + "_" + row[0];
      const std::string mark = row.size() > 2 ? row[2] : std::string();
      // A third column of three or more characters is split into its first three characters as
      // three extra columns. A shorter or missing one leaves the row at five columns.
      if (mark.size() >= 3)
        reply.AddRow({row[1], id, "0", sounds, "0", mark.substr(0, 1), mark.substr(1, 1), mark.substr(2, 1)});
      else
        reply.AddRow({row[1], id, "0", sounds, "0"});
    }
  }
  reply.ReturnTable();
}

void CFlashUI_Track::App_PrePlayEffectItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_PrePlayEffectItem");
  const std::string& effectId = request.Text(0);
  bridge::TraceArgument(1, "효과음아이디", effectId);
  if (core() == nullptr) return;
  // No reply is sent. Only a sound the database knows is previewed, from the file path built from
  // its item number.
  const std::string block = EffectBlockOf(*core(), effectId);
  if (!block.empty()) engine::StartPreview(*core(), content::EffectSoundPath(block));
}

void CFlashUI_Track::App_InsertEffectItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_InsertEffectItem");
  const int track = request.Number(0);
  const std::string& effectId = request.Text(1);
  const int start = request.Number(2);
  bridge::TraceArgument(1, "효과음트랙", track);
  bridge::TraceArgument(1, "효과음아이디", effectId);
  bridge::TraceArgument(1, "시작시간", start);
  if (core() == nullptr) return;
  const std::string block = EffectBlockOf(*core(), effectId);
  // An unknown sound places nothing. The track index is not checked here; AddEffectItem receives
  // it as sent, and its result is dropped.
  if (block.empty()) return;
  const int songEnd = core()->Timeline().SongEndMs();
  // The start is used exactly as sent, with no snapping; this range test matches the one in
  // SnappedEffectTime.
  if (start < 0 || (songEnd > 0 && start >= songEnd)) {
    // Dropped outside the song: nothing is placed.
    bridge::TraceLine(1, platform::Format("시작시간값 : %d 는 잘못된값입니다.", start), bridge::kTraceColourPush);
    return;
  }
  (void)core()->Timeline().AddEffectItem(track, block, start);
}

void CFlashUI_Track::App_DeleteEffectItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_DeleteEffectItem");
  const int track = request.Number(0);
  const int item = request.Number(1);
  bridge::TraceArgument(1, "효과음트랙", track);
  bridge::TraceArgument(1, "아이템번호", item);
  bool deleted = false;
  const CData_Track* owner = TrackOfId(track, song::kEffectTrackId);
  const settings::MessageReporter* reporter = Reporter();
  // No question is asked unless the track is an effect track and the item index falls inside its
  // list. Without a reporter, or with any answer other than yes, nothing is deleted.
  if (owner != nullptr && item >= 0 && item < static_cast<int>(owner->Items().size()) && reporter != nullptr &&
      reporter->ShowMessageDialog(settings::msg::kAskDeleteEffectItem, settings::MessageType::YesNo) ==
          settings::kResultYes)
    deleted = core()->Timeline().DeleteEffectItem(track, item);
  // Replies 1 only when the timeline reports the item as deleted, and 0 for every refusal above.
  CFlashReply(view()).ReturnNumber(deleted ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_CopyPasteEffectItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_CopyPasteEffectItem");
  const int target = request.Number(0);
  const int time = request.Number(1);
  const int source = request.Number(2);
  const int item = request.Number(3);
  bridge::TraceArgument(1, "대상트랙", target);
  bridge::TraceArgument(1, "대상시간", time);
  bridge::TraceArgument(1, "원본트랙", source);
  bridge::TraceArgument(1, "원본아이템", item);
  const CData_Track* from = TrackOfId(source, song::kEffectTrackId);
  // Both tracks must be effect tracks and the item must exist on the source. No reply is sent in
  // any case. The copy keeps the source item's block but takes the snapped drop time.
  if (from == nullptr || TrackOfId(target, song::kEffectTrackId) == nullptr || item < 0 ||
      item >= static_cast<int>(from->Items().size()))
    return;
  const int at = SnappedEffectTime(time);
  if (at < 0) return;
  (void)core()->Timeline().AddEffectItem(target, from->Items()[static_cast<size_t>(item)]->blockId, at);
}

void CFlashUI_Track::App_MoveEffectItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_MoveEffectItem");
  const int target = request.Number(0);
  const int time = request.Number(1);
  const int source = request.Number(2);
  const int item = request.Number(3);
  bridge::TraceArgument(1, "대상트랙", target);
  bridge::TraceArgument(1, "대상시간", time);
  bridge::TraceArgument(1, "원본트랙", source);
  bridge::TraceArgument(1, "원본아이템", item);
  bool moved = false;
  const CData_Track* from = TrackOfId(source, song::kEffectTrackId);
  // The snapped time is computed only once a source track exists; otherwise the -1 fails the test
  // below.
  const int at = from != nullptr ? SnappedEffectTime(time) : -1;
  if (at >= 0 && TrackOfId(target, song::kEffectTrackId) != nullptr && item >= 0 &&
      item < static_cast<int>(from->Items().size())) {
    // The block id is copied into a local string, so it does not depend on the source item staying
    // in place while the lists change.
    const std::string block = from->Items()[static_cast<size_t>(item)]->blockId;
    int added = core()->Timeline().AddEffectItem(target, block, at);
    // The copy is added before the source is deleted. The move is reported and pushed only when
    // both steps succeed. Same-track example: the source at index 2 and a copy added at index 5
    // leave the copy at index 4 after the delete.
    if (added >= 0 && core()->Timeline().DeleteEffectItem(source, item)) {
      if (target == source && item < added) --added;  // the copy moved up one place
      // Pushes the target track, the copy's final index and the snapped time, alongside the 1 in
      // the reply.
      core()->Pusher().Push("Flash_SetEffectItem", {target, added, at});
      moved = true;
    }
  }
  CFlashReply(view()).ReturnNumber(moved ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_SetDefaultRecordTrackVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetDefaultRecordTrackVariation");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  // Only a record track can become the default. The core stores its index, and the change is
  // pushed rather than replied.
  if (TrackOfId(track, song::kRecordTrackId) == nullptr) return;
  core()->SetRecordTrackIndex(track);
  core()->Pusher().Push("Flash_SetDefaultRecordTrackVariation", {track});
}

void CFlashUI_Track::App_DeleteRecordItem(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_DeleteRecordItem");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  // No reply is sent. A track that is not a record track is ignored, and DeleteTake's result is
  // dropped.
  if (TrackOfId(track, song::kRecordTrackId) != nullptr) (void)core()->Recorder().DeleteTake(track);
}

void CFlashUI_Track::App_SetRecordTrackMono(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetRecordTrackMono");
  const int track = request.Number(0);
  // The count is one setting on the core, not stored per track, so it applies to whichever record
  // track records next. Any count other than 1 or 2 is ignored.
  const int channels = request.Number(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "채널", channels);
  // The record buffer is sized by this count: only mono and stereo exist.
  if (TrackOfId(track, song::kRecordTrackId) != nullptr && (channels == 1 || channels == 2))
    core()->SetRecordChannels(channels);
}

void CFlashUI_Track::App_GetRecordTrackMono(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetRecordTrackMono");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  const bool record = TrackOfId(track, song::kRecordTrackId) != nullptr;
  // Every record track reports the same core-wide count. A missing track, or one that is not a
  // record track, reports 0.
  CFlashReply(view()).ReturnNumber(record ? core()->RecordChannels() : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_IsRecordActiveTrack(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_IsRecordActiveTrack");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  // Replies 1 only while the recorder reports this track as the one recording, and 0 when there is
  // no core.
  const bool active = core() != nullptr && core()->Recorder().IsRecordingTrack(track);
  CFlashReply(view()).ReturnNumber(active ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_GetFxList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetFxList");
  CFlashReply reply(view());
  // The second column is the preset's place in the preset table, its id.
  if (core() != nullptr)
    for (const CFxEffect& preset : core()->TrackPresets()) reply.AddRow({preset.name, platform::Format("%d", preset.id)});
  reply.ReturnTable();
}

void CFlashUI_Track::App_SetFx(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetFx");
  const int track = request.Number(0);
  const std::string& effectId = request.Text(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "이펙트아이디", effectId);
  CData_Track* owner = TrackOfId(track, {});
  // Lyrics tracks take no effect. The id must be all digits, so "", "-1" or "NaN" are ignored
  // without a reply.
  if (owner == nullptr || owner->IsGasa() || !IsDigits(effectId)) return;
  const int presetId = static_cast<int>(platform::ParseLeadingInt(effectId));
  // For example, "7" with no preset of id 7 changes nothing, while "0" always passes.
  const auto& presets = core()->TrackPresets();
  // 0 takes the effect off; any other id must be a track preset.
  if (presetId != 0 &&
      std::none_of(presets.begin(), presets.end(), [presetId](const CFxEffect& p) { return p.id == presetId; }))
    return;
  core()->Players().SetTrackEffect(*owner, presetId);
  // The song is marked as changed once the effect is set. Flash_SetDSPRamp then carries 1 when the
  // mixer has any active effect on any track, and 0 otherwise.
  core()->Timeline().SetModified(true);
  core()->Pusher().Push("Flash_SetDSPRamp", {core()->Mixer().ActiveEffectCount() > 0 ? 1 : 0});
}

void CFlashUI_Track::App_GetFx(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetFx");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "트랙번호", track);
  const CData_Track* owner = TrackOfId(track, {});
  // A negative fxId is reported as 0, as is a missing track; 0 is also the id that App_SetFx uses
  // to take the effect off.
  CFlashReply(view()).ReturnNumber(owner != nullptr ? std::max(owner->fxId, 0) : 0, ReplyLogging::kLogged);
}

void CFlashUI_Track::App_GetGasaCateList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetGasaCateList");
  CFlashReply reply(view());
  // The categories come back in the language index from the settings, one id and name per row.
  // Without a core the table is empty.
  if (core() != nullptr)
    AddIdNameRows(reply, services::GetLyricCategories(LyricsContext(*core()),
                                                      static_cast<int>(core()->Settings().LanguageIndex())));
  reply.ReturnTable();
}

void CFlashUI_Track::App_GetGasaTitleList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetGasaTitleList");
  const std::string& category = request.Text(0);
  bridge::TraceArgument(1, "가사 카테고리", category);
  CFlashReply reply(view());
  // A category that is not all digits gives an empty table without calling the service.
  if (core() != nullptr && IsDigits(category))
    AddIdNameRows(reply, services::GetLyricTitles(LyricsContext(*core()), category,
                                                  static_cast<int>(core()->Settings().LanguageIndex())));
  reply.ReturnTable();
}

void CFlashUI_Track::App_GetGasa(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetGasa");
  const std::string& lyricId = request.Text(0);
  bridge::TraceArgument(1, "가사아이디", lyricId);
  CFlashReply reply(view());
  if (core() != nullptr && IsDigits(lyricId)) {
    const auto lyric = services::GetLyric(LyricsContext(*core()), lyricId,
                                          static_cast<int>(core()->Settings().LanguageIndex()));
    // Gives at most one row, built from the pair the service returns; when it returns nothing, the
    // table is empty.
    if (lyric) reply.AddRow({lyric->first, lyric->second});
  }
  reply.ReturnTable();
}

void CFlashUI_Track::App_GetGasaForTrack(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_GetGasaForTrack");
  const int track = request.Number(0);
  bridge::TraceArgument(1, "가사트랙", track);
  CFlashReply reply(view());
  // The track must carry the lyrics id and also be a CData_GasaTrack; otherwise the table is
  // empty. The row holds the track's name and its text.
  if (const auto* lyrics = dynamic_cast<const CData_GasaTrack*>(TrackOfId(track, song::kGasaTrackId)))
    reply.AddRow({lyrics->trackName, lyrics->lyrics});
  reply.ReturnTable();
}

void CFlashUI_Track::App_SetGasaForTrack(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Track::App_SetGasaForTrack");
  const int track = request.Number(0);
  const std::string& title = request.Text(1);
  const std::string& text = request.Text(2);
  bridge::TraceArgument(1, "가사트랙", track);
  bridge::TraceArgument(1, "제목", title);
  auto* lyrics = dynamic_cast<CData_GasaTrack*>(TrackOfId(track, song::kGasaTrackId));
  // No reply is sent. Anything other than a lyrics track is ignored.
  if (lyrics == nullptr) return;
  // The title is the track's name, which the song file keeps beside the text.
  if (!title.empty()) lyrics->trackName = title;
  // The text is always replaced, even by an empty one, while an empty title keeps the old name.
  lyrics->lyrics = text;
  core()->Timeline().SetModified(true);
  // Pushes the name the track holds now, so after a blank title the old name is sent again, with
  // an empty third field.
  core()->Pusher().Push("Flash_SetTrackVariation", {track, lyrics->trackName, std::string()});
}
