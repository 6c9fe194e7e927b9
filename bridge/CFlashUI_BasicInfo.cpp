/*
 * Serves the song-information commands: title, playback position, genre list and choice, spectrum,
 * event flags and login state. The constructor registers each handler in commands_ under its App_
 * name. Dispatch tries that table first, then falls back to CFlashUI_UserLoadSave and so down the
 * family chain. Handlers that write the song mark the timeline modified and push the new text to
 * the movie through Pusher; queries answer through a one-shot CFlashReply. Handlers that use the
 * core check it first.
 */
#include "bridge/CFlashUI_BasicInfo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/CommandMessages.h"
#include "bridge/FlashTrace.h"
#include "content/CppSQLite3Exception.h"
#include "engine/CEngineMain.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

namespace {

// For example, "12" gives true, while "", "-1" and " 3" give false.
bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// App_GetSpectrumData answers only when the movie asks for exactly this many slots.
constexpr int kSpectrumSlots = 64;

}  // namespace

CFlashUI_BasicInfo::CFlashUI_BasicInfo() {
  commands_.Add("App_SetTitleText", this, &CFlashUI_BasicInfo::App_SetTitleText);
  commands_.Add("App_SetCurrentPos", this, &CFlashUI_BasicInfo::App_SetCurrentPos);
  commands_.Add("App_GetChangeGenreList", this, &CFlashUI_BasicInfo::App_GetChangeGenreList);
  commands_.Add("App_SetGenre", this, &CFlashUI_BasicInfo::App_SetGenre);
  commands_.Add("App_GetSpectrumData", this, &CFlashUI_BasicInfo::App_GetSpectrumData);
  commands_.Add("App_GetTitle", this, &CFlashUI_BasicInfo::App_GetTitle);
  commands_.Add("App_GetEventInfo", this, &CFlashUI_BasicInfo::App_GetEventInfo);
  commands_.Add("App_GetEventMode", this, &CFlashUI_BasicInfo::App_GetEventMode);
  commands_.Add("App_CheckLogin", this, &CFlashUI_BasicInfo::App_CheckLogin);
}

bool CFlashUI_BasicInfo::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_UserLoadSave::Dispatch(request);
}

void CFlashUI_BasicInfo::App_SetTitleText(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_SetTitleText");
  const std::string& title = request.Text(0);
  bridge::TraceArgument(1, "제목", title);
  if (core() == nullptr) return;
  // Only a changed title marks the song modified, but the push below happens either way, so the
  // movie always gets the title back.
  if (core()->Song().header.title != title) {
    core()->Song().header.title = title;
    core()->Timeline().SetModified(true);
  }
  core()->Pusher().Push("Flash_SetTitleText", {title});
}

void CFlashUI_BasicInfo::App_SetCurrentPos(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_SetCurrentPos");
  const int part = request.Number(0);
  const int time = request.Number(1);
  bridge::TraceArgument(1, "파트", part);
  bridge::TraceArgument(1, "시간", time);
  if (core() == nullptr) return;
  // In 64 bits: a part index and a time from the movie may each be near the
  // int range.
  const long long partLength = core()->Timeline().PartLengthMs();
  // The last millisecond of the song at most: the end itself would be
  // reported as a part after the last one.
  const long long lastMs = std::max(0, core()->Timeline().SongEndMs() - 1);
  // A negative part counts as 0, and a negative time can pull the sum below 0. For example, with a
  // 4000 ms part, part 2 and time 500 give 8500. With SongEndMs 10000, a wanted 12000 becomes
  // 9999. Part 0 with time -300 becomes 0.
  const long long wanted = static_cast<long long>(std::max(part, 0)) * partLength + time;
  const long long position = std::clamp(wanted, 0LL, lastMs);
  // Seek takes seconds, so 9999 ms becomes 9.999.
  core()->Transport().Seek(static_cast<double>(position) / 1000.0);
}

void CFlashUI_BasicInfo::App_GetChangeGenreList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_GetChangeGenreList");
  CFlashReply reply(view());
  // Without catalogs the movie still receives a table, just an empty one.
  if (core() != nullptr && core()->Catalogs() != nullptr) {
    const std::string& tempo = core()->Song().header.style.tempoId;
    try {
      // An empty tempo id falls back to "2".
      core()->Catalogs()->RebuildStyleList(0, tempo.empty() ? "2" : tempo);
    } catch (const CppSQLite3Exception&) {
      // The list in hand stays.
    }
    for (const content::StyleListEntry& entry : core()->Catalogs()->StyleList())
      reply.AddRow({entry.style.name, entry.style.styleId});
  }
  reply.ReturnTable();
}

void CFlashUI_BasicInfo::App_SetGenre(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_SetGenre");
  const std::string& styleId = request.Text(0);
  bridge::TraceArgument(1, "장르아이디", styleId);
  // The id must be all digits and must be in the style list currently held. An unknown id changes
  // nothing and shows nothing.
  if (core() == nullptr || core()->Catalogs() == nullptr || !IsDigits(styleId)) return;
  const auto& list = core()->Catalogs()->StyleList();
  const auto entry =
      std::find_if(list.begin(), list.end(), [&](const content::StyleListEntry& e) { return e.style.styleId == styleId; });
  if (entry == list.end()) return;
  CData_TempStyle& style = core()->Song().header.style;
  style.styleId = entry->style.styleId;
  style.name = entry->style.name;
  core()->Timeline().SetModified(true);
  core()->Pusher().Push("Flash_SetGenreText", {style.name});
  if (const settings::MessageReporter* messages = bridge::MessagesOf(*this))
    (void)messages->ShowMessageDialog(settings::msg::kStyleChanged, settings::MessageType::Ok);
}

// For each slot, the left and right values are summed and the sum gives two numbers. Sum 0.5 gives
// magnitude 50 and a level of about -6 dB, which maps to 90. Sum 0 maps to level 0, and any sum of
// 1 or more maps to 100. The result is two tab-separated lines, magnitudes first and levels
// second.
std::string CFlashUI_BasicInfo::SpectrumText(const float* left, const float* right, int slots) {
  std::string magnitudes;
  std::string levels;
  for (int i = 0; i < slots; ++i) {
    const double sum = static_cast<double>(left[i]) + static_cast<double>(right[i]);
    const double db = sum > 0 ? 20.0 * std::log10(sum) : -1000.0;
    const int level = static_cast<int>(std::lround(std::clamp((db + 60.0) / 60.0 * 100.0, 0.0, 100.0)));
    if (i > 0) {
      magnitudes += '\t';
      levels += '\t';
    }
    magnitudes += std::to_string(static_cast<long long>(std::lround(sum * 100.0)));
    levels += std::to_string(level);
  }
  return magnitudes + "\n" + levels;
}

void CFlashUI_BasicInfo::App_GetSpectrumData(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_GetSpectrumData");
  const int slots = request.Number(0);
  // A wrong slot count, or no core or sound system, leaves the request unanswered.
  if (slots != kSpectrumSlots || core() == nullptr || core()->SoundSystem() == nullptr) return;
  float left[kSpectrumSlots] = {};
  float right[kSpectrumSlots] = {};
  sound::System& system = *core()->SoundSystem();
  // Channel 0 fills left and channel 1 fills right. If either read fails, nothing is sent.
  if (system.getSpectrum(left, kSpectrumSlots, 0, sound::FftWindow::Rectangular) != sound::Result::Ok ||
      system.getSpectrum(right, kSpectrumSlots, 1, sound::FftWindow::Rectangular) != sound::Result::Ok)
    return;
  CFlashReply(view()).ReturnString(SpectrumText(left, right, kSpectrumSlots));
}

void CFlashUI_BasicInfo::App_GetTitle(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_GetTitle");
  CFlashReply(view()).ReturnString(core() != nullptr ? core()->Song().header.title : std::string(),
                                   ReplyLogging::kLogged);
  if (core() == nullptr) return;
  const std::string& menu = core()->Account().Session().menuSetting;
  // The title reply is sent first; only then is a menu setting that is neither empty nor "0"
  // pushed to the movie.
  if (!menu.empty() && menu != "0") CFlashCall(view(), "Flash_MenuSettingSave").AddString(menu).Invoke();
}

void CFlashUI_BasicInfo::App_GetEventInfo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_GetEventInfo");
  const int item = request.Number(0);
  bridge::TraceArgument(1, "항목", item);
  // No event of the service is running in this program's data: every field
  // is empty, and item 1 says so in its leading flag.
  CFlashReply(view()).ReturnString(item == 1 ? "0|" : "", ReplyLogging::kLogged);
}

void CFlashUI_BasicInfo::App_GetEventMode(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_GetEventMode");
  const bool event = core() != nullptr && core()->Song().header.IsEventSong();
  // Event songs answer "2", and all others answer "0".
  CFlashReply(view()).ReturnString(event ? "2" : "0", ReplyLogging::kLogged);
}

void CFlashUI_BasicInfo::App_CheckLogin(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_BasicInfo::App_CheckLogin");
  const bool loggedIn = core() != nullptr && core()->Account().Session().LoggedIn();
  // With no core this reports "0", the same as a session that is not logged in.
  CFlashReply(view()).ReturnString(loggedIn ? "1" : "0", ReplyLogging::kLogged);
}
