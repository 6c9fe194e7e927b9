/*
 * Routes the style-loading commands of the Flash front end to the core's starting-song service.
 * The constructor binds each command name to a handler in commands_, and Dispatch tries that table
 * before passing the request to CFlashUI_TransportBar. List handlers share SendList, which answers
 * with one table. Load and preview handlers read their argument and forward it. Every handler
 * checks core() before touching the engine, so a missing core means an empty reply or no action.
 */
#include "bridge/CFlashUI_StyleLoad.h"

#include <string>

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"
#include "engine/PreviewRequests.h"
#include "engine/StartingSongs.h"

using engine::StartingKind;

// Names are matched against this table at dispatch time. A name registered here shadows the same
// name in the base class, because Dispatch consults this table first.
CFlashUI_StyleLoad::CFlashUI_StyleLoad() {
  commands_.Add("App_LoadFreeStyle", this, &CFlashUI_StyleLoad::App_LoadFreeStyle);
  commands_.Add("App_GetGenreList", this, &CFlashUI_StyleLoad::App_GetGenreList);
  commands_.Add("App_GetAutoComposeList", this, &CFlashUI_StyleLoad::App_GetAutoComposeList);
  commands_.Add("App_GetOldMusicList", this, &CFlashUI_StyleLoad::App_GetOldMusicList);
  commands_.Add("App_GetSampleMusicList", this, &CFlashUI_StyleLoad::App_GetSampleMusicList);
  commands_.Add("App_GetTempoList", this, &CFlashUI_StyleLoad::App_GetTempoList);
  commands_.Add("App_GetEventSampleMusicList", this, &CFlashUI_StyleLoad::App_GetEventSampleMusicList);
  commands_.Add("App_ChangeTempo", this, &CFlashUI_StyleLoad::App_ChangeTempo);
  commands_.Add("App_LoadAutoCompose", this, &CFlashUI_StyleLoad::App_LoadAutoCompose);
  commands_.Add("App_LoadGenre", this, &CFlashUI_StyleLoad::App_LoadGenre);
  commands_.Add("App_LoadOldMusic", this, &CFlashUI_StyleLoad::App_LoadOldMusic);
  commands_.Add("App_LoadSampleMusic", this, &CFlashUI_StyleLoad::App_LoadSampleMusic);
  commands_.Add("App_LoadEventMusic", this, &CFlashUI_StyleLoad::App_LoadEventMusic);
  commands_.Add("App_LoadEventRbw", this, &CFlashUI_StyleLoad::App_LoadEventRbw);
  commands_.Add("App_LoadTempo", this, &CFlashUI_StyleLoad::App_LoadTempo);
  commands_.Add("App_PreplayGenre", this, &CFlashUI_StyleLoad::App_PreplayGenre);
  commands_.Add("App_PreplayAutoCompose", this, &CFlashUI_StyleLoad::App_PreplayAutoCompose);
  commands_.Add("App_PreplayOldMusic", this, &CFlashUI_StyleLoad::App_PreplayOldMusic);
  commands_.Add("App_PreplaySampleMusic", this, &CFlashUI_StyleLoad::App_PreplaySampleMusic);
  commands_.Add("App_PreplayEventMusic", this, &CFlashUI_StyleLoad::App_PreplayEventMusic);
  commands_.Add("App_PreplayTempo", this, &CFlashUI_StyleLoad::App_PreplayTempo);
  commands_.Add("App_PrePlayStop", this, &CFlashUI_StyleLoad::App_PrePlayStop);
}

bool CFlashUI_StyleLoad::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_TransportBar::Dispatch(request);
}

// Builds the list for the given kind and returns it as one table. Each row holds the style name,
// the entry's zero-based index as text, then display texts 0 to 3. With no core the reply is an
// empty table, so the front end still gets an answer.
void CFlashUI_StyleLoad::SendList(StartingKind kind) {
  CFlashReply reply(view());
  if (core() != nullptr) {
    // BuildList takes the kind as its underlying int value.
    const auto& list = core()->Starting().BuildList(static_cast<int>(kind));
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& entry = list[i];
      // Missing display texts become empty columns instead of reading past the vector. An entry
      // with two texts gets empty columns four and five.
      auto text = [&](size_t column) -> std::string_view {
        return column < entry.displayTexts.size() ? std::string_view(entry.displayTexts[column]) : std::string_view();
      };
      reply.AddRow({entry.style.name, std::to_string(i), text(0), text(1), text(2), text(3)});
    }
  }
  reply.ReturnTable();
}

// Loads the entry at the given position within the kind's list. LoadEntry's result is discarded,
// so a failed load sends nothing back.
void CFlashUI_StyleLoad::Load(StartingKind kind, int position) {
  if (core() != nullptr) (void)core()->Starting().LoadEntry(kind, position);
}

// Previews by position only; the kind is not passed. Every numeric Preplay handler below therefore
// reaches the same call.
void CFlashUI_StyleLoad::Preview(int position) {
  if (core() != nullptr) core()->Starting().PreviewEntry(position);
}

void CFlashUI_StyleLoad::App_LoadFreeStyle(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadFreeStyle");
  // Loads a random starting song; no reply is sent.
  if (core() != nullptr) (void)core()->Starting().LoadRandom();
}

void CFlashUI_StyleLoad::App_GetGenreList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetGenreList");
  SendList(StartingKind::Genre);
}

void CFlashUI_StyleLoad::App_GetAutoComposeList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetAutoComposeList");
  SendList(StartingKind::AutoCompose);
}

void CFlashUI_StyleLoad::App_GetOldMusicList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetOldMusicList");
  SendList(StartingKind::OldSong);
}

void CFlashUI_StyleLoad::App_GetSampleMusicList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetSampleMusicList");
  SendList(StartingKind::Sample);
}

void CFlashUI_StyleLoad::App_GetTempoList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetTempoList");
  // The genre id arrives as a number and goes to TempoChoices, whose string is returned unchanged.
  // With no core the reply is an empty string.
  const int genre = request.Number(0);
  bridge::TraceArgument(1, "장르아이디", genre);
  CFlashReply(view()).ReturnString(core() != nullptr ? core()->Starting().TempoChoices(genre) : std::string(),
                                   ReplyLogging::kLogged);
}

void CFlashUI_StyleLoad::App_GetEventSampleMusicList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_GetEventSampleMusicList");
  SendList(StartingKind::Event);
}

void CFlashUI_StyleLoad::App_ChangeTempo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_ChangeTempo");
  // The tempo id stays text and is handed to the timeline rather than to the starting-song
  // service.
  const std::string& tempo = request.Text(0);
  bridge::TraceArgument(1, "템포아이디", tempo);
  if (core() != nullptr) (void)core()->Timeline().ChangeTempo(tempo);
}

void CFlashUI_StyleLoad::App_LoadAutoCompose(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadAutoCompose");
  bridge::TraceArgument(1, "자동작곡아이디", request.Number(0));
  // Number(0) is read twice, once for the trace and once for the load; both reads take the same
  // argument.
  Load(StartingKind::AutoCompose, request.Number(0));
}

void CFlashUI_StyleLoad::App_LoadGenre(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadGenre");
  bridge::TraceArgument(1, "장르아이드", request.Number(0));
  Load(StartingKind::Genre, request.Number(0));
}

void CFlashUI_StyleLoad::App_LoadOldMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadOldMusic");
  bridge::TraceArgument(1, "기성곡아이디", request.Number(0));
  Load(StartingKind::OldSong, request.Number(0));
}

void CFlashUI_StyleLoad::App_LoadSampleMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadSampleMusic");
  bridge::TraceArgument(1, "샘플곡아이디", request.Number(0));
  Load(StartingKind::Sample, request.Number(0));
}

void CFlashUI_StyleLoad::App_LoadEventMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadEventMusic");
  bridge::TraceArgument(1, "이벤트곡아이디", request.Number(0));
  Load(StartingKind::Event, request.Number(0));
}

void CFlashUI_StyleLoad::App_LoadEventRbw(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadEventRbw");
  // The contest id is passed as text to LoadContest, unlike the numeric positions of the other
  // loads.
  const std::string& contest = request.Text(0);
  bridge::TraceArgument(1, "이벤트곡아이디", contest);
  if (core() != nullptr) (void)core()->Starting().LoadContest(contest);
}

void CFlashUI_StyleLoad::App_LoadTempo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_LoadTempo");
  const int tempo = request.Number(0);
  const int genre = request.Number(1);
  bridge::TraceArgument(1, "템포아이디", tempo);
  bridge::TraceArgument(1, "장르아이디", genre);
  // Both ids arrive as numbers, but LoadByTempo takes strings, so they are reformatted. A request
  // value of 3 becomes "3".
  if (core() != nullptr) (void)core()->Starting().LoadByTempo(std::to_string(tempo), std::to_string(genre));
}

void CFlashUI_StyleLoad::App_PreplayGenre(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplayGenre");
  bridge::TraceArgument(1, "장르아이디", request.Number(0));
  Preview(request.Number(0));
}

void CFlashUI_StyleLoad::App_PreplayAutoCompose(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplayAutoCompose");
  bridge::TraceArgument(1, "자동작곡아이디", request.Number(0));
  Preview(request.Number(0));
}

void CFlashUI_StyleLoad::App_PreplayOldMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplayOldMusic");
  bridge::TraceArgument(1, "기성곡아이디", request.Number(0));
  Preview(request.Number(0));
}

void CFlashUI_StyleLoad::App_PreplaySampleMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplaySampleMusic");
  bridge::TraceArgument(1, "쌤플곡아이디", request.Number(0));
  Preview(request.Number(0));
}

void CFlashUI_StyleLoad::App_PreplayEventMusic(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplayEventMusic");
  bridge::TraceArgument(1, "이벤트곡아이디", request.Number(0));
  Preview(request.Number(0));
}

void CFlashUI_StyleLoad::App_PreplayTempo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PreplayTempo");
  // The tempo id stays text here and goes to PreviewTempo, not through Preview.
  const std::string& tempo = request.Text(0);
  bridge::TraceArgument(1, "템포아이디", tempo);
  if (core() != nullptr) core()->Starting().PreviewTempo(tempo);
}

void CFlashUI_StyleLoad::App_PrePlayStop(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_StyleLoad::App_PrePlayStop");
  // Stops whatever preview the Preplay handlers started; no reply is sent.
  if (core() != nullptr) engine::StopPreview(*core());
}
