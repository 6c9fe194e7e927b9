/*
 * Answers the option screen's commands, each looked up by name in a table the constructor fills
 * and run only if no earlier class in the chain claimed it. Handlers read or change the engine
 * core's song, mixer, settings and calibrator when a core exists; without one the getters reply 0
 * or an empty text and the setters change nothing. Commands the program does not offer share one
 * logging handler that replies 0 only where asked to. Changes to the song mark the timeline
 * modified only when the value really changes, so an unchanged setting does not make the song look
 * unsaved.
 */
#include "bridge/CFlashUI_Option.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include <string>

#include "bridge/CFlashReply.h"
#include "bridge/CommandMessages.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"
#include "engine/LanguageChange.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "utilz/PebbleUtilz.h"

namespace {

namespace key = settings::config;

// The trace line each not-offered command logs, in the movie's language, after its handler's name.
constexpr std::string_view kNotOffered = "아직 이 기능은 지원하지 않습니다.";

// The desktop's folder picker of the utility library; "" when cancelled.
std::string PickFolder(std::string_view title, std::string_view startFolder) {
  char picked[kPebbleMaxPath] = {};
  const std::string start(startFolder);
  const std::string caption(title);
  if (!SelectFolder(start.c_str(), picked, nullptr, caption.c_str(), 0)) return {};
  return picked;
}

// Creating files in a folder needs both write and search permission on it, hence W_OK together
// with X_OK; a path that does not exist fails before access is asked.
bool IsWritableFolder(const std::string& path) {
  return platform::FolderExists(path) && access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// Two names, App_GetEffectTrackSnapID and App_GetEffectTrackSnap, share one handler, so both
// answer with the same stored snap value.
CFlashUI_Option::CFlashUI_Option() {
  AddNotOffered("App_GetFadeOutList", NotOfferedReply::kNone);
  AddNotOffered("App_GetFadeInList", NotOfferedReply::kNone);
  commands_.Add("App_GetFadeOutID", this, &CFlashUI_Option::App_GetFadeOutID);
  AddNotOffered("App_GetFadeInID", NotOfferedReply::kZero);
  AddNotOffered("App_SetFadeIn", NotOfferedReply::kZero);
  commands_.Add("App_SetFadeOut", this, &CFlashUI_Option::App_SetFadeOut);
  AddNotOffered("App_GetEffectFadeOutList", NotOfferedReply::kNone);
  AddNotOffered("App_GetEffectFadeOutID", NotOfferedReply::kNone);
  AddNotOffered("App_GetEffectFadeInList", NotOfferedReply::kNone);
  AddNotOffered("App_GetEffectFadeInID", NotOfferedReply::kNone);
  AddNotOffered("App_SetEffectFadeIn", NotOfferedReply::kZero);
  AddNotOffered("App_SetEffectFadeOut", NotOfferedReply::kNone);
  commands_.Add("App_GetEffectTrackSnapID", this, &CFlashUI_Option::App_GetEffectTrackSnap);
  AddNotOffered("App_GetEffectTrackSnapList", NotOfferedReply::kNone);
  commands_.Add("App_SetEffectTrackSnap", this, &CFlashUI_Option::App_SetEffectTrackSnap);
  commands_.Add("App_GetEffectTrackSnap", this, &CFlashUI_Option::App_GetEffectTrackSnap);
  AddNotOffered("App_GetLanguageList", NotOfferedReply::kNone);
  commands_.Add("App_GetLanguageID", this, &CFlashUI_Option::App_GetLanguageID);
  commands_.Add("App_GetProgramID", this, &CFlashUI_Option::App_GetProgramID);
  commands_.Add("App_SetLanguage", this, &CFlashUI_Option::App_SetLanguage);
  commands_.Add("App_GetDefaultFolder", this, &CFlashUI_Option::App_GetDefaultFolder);
  commands_.Add("App_ChangeDefaultFolder", this, &CFlashUI_Option::App_ChangeDefaultFolder);
  commands_.Add("App_GetPrePlayVolume", this, &CFlashUI_Option::App_GetPrePlayVolume);
  commands_.Add("App_SetPrePlayVolume", this, &CFlashUI_Option::App_SetPrePlayVolume);
  commands_.Add("App_GetShortcutList", this, &CFlashUI_Option::App_GetShortcutList);
  commands_.Add("App_GetFlashUsingVariable", this, &CFlashUI_Option::App_GetFlashUsingVariable);
  commands_.Add("App_SetFlashUsingVariable", this, &CFlashUI_Option::App_SetFlashUsingVariable);
  commands_.Add("App_GetMainMasterVolume", this, &CFlashUI_Option::App_GetMainMasterVolume);
  commands_.Add("App_SetMainMasterVolume", this, &CFlashUI_Option::App_SetMainMasterVolume);
  commands_.Add("App_GetMainDSP", this, &CFlashUI_Option::App_GetMainDSP);
  commands_.Add("App_GetMainDSPList", this, &CFlashUI_Option::App_GetMainDSPList);
  commands_.Add("App_SetMainDSP", this, &CFlashUI_Option::App_SetMainDSP);
  commands_.Add("App_GetRecordingOffset", this, &CFlashUI_Option::App_GetRecordingOffset);
  commands_.Add("App_SetRecordingOffset", this, &CFlashUI_Option::App_SetRecordingOffset);
  commands_.Add("App_MeasureRecordingDelay", this, &CFlashUI_Option::App_MeasureRecordingDelay);
}

// The run stops at the first table that knows the name, so a command added here hides one of the
// same name in CFlashUI_Block.
bool CFlashUI_Option::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Block::Dispatch(request);
}

// The lambda keeps the name pointer itself, so each name must outlive the table; the string
// literals passed by the constructor do. A kNone command sends no reply at all; a kZero command
// answers 0.
void CFlashUI_Option::AddNotOffered(const char* name, NotOfferedReply reply) {
  commands_.Add(name, [this, name, reply](const CFlashRequest&) {
    bridge::TraceHandlerName(std::string("CFlashUI_Option::") + name);
    bridge::TraceLine(1, kNotOffered, bridge::kTraceColourDetail);
    if (reply == NotOfferedReply::kZero) CFlashReply(view()).ReturnNumber(0, ReplyLogging::kLogged);
  });
}

// The fade-out length in bars goes back as text; without a core it is "0".
void CFlashUI_Option::App_GetFadeOutID(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetFadeOutID");
  const int bars = core() != nullptr ? core()->Song().header.FadeOutBars() : 0;
  CFlashReply(view()).ReturnString(std::to_string(bars), ReplyLogging::kLogged);
}

// The reply is the value the mixer reports after setting, not the one requested. The modified flag
// is compared against the bars held before the call, so a request of 4 when the song already has 4
// leaves the song unmodified.
void CFlashUI_Option::App_SetFadeOut(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetFadeOut");
  const int bars = request.Number(0);
  bridge::TraceArgument(1, "페이드아웃", bars);
  int stored = 0;
  if (core() != nullptr) {
    const int before = core()->Song().header.FadeOutBars();
    stored = core()->Mixer().SetFadeOut(bars);
    if (stored != before) core()->Timeline().SetModified(true);
  }
  CFlashReply(view()).ReturnNumber(stored, ReplyLogging::kLogged);
}

void CFlashUI_Option::App_GetEffectTrackSnap(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetEffectTrackSnap");
  // A settings file without the snap key reads as 0.
  const int snap = core() != nullptr ? core()->Settings().ReadInt(key::kOptions, key::kEffectTrackSnap, 0) : 0;
  CFlashReply(view()).ReturnString(std::to_string(snap), ReplyLogging::kLogged);
}

// The choice is both written to the settings, so a later start reads it, and handed to the core,
// so it takes effect now. The write's result is discarded and the reply is 1 in every case, even
// without a core.
void CFlashUI_Option::App_SetEffectTrackSnap(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetEffectTrackSnap");
  const int snap = request.Number(0);
  bridge::TraceArgument(1, "스냅", snap);
  if (core() != nullptr) {
    (void)core()->Settings().WriteInt(key::kOptions, key::kEffectTrackSnap, snap);
    core()->SetEffectTrackSnap(snap);
  }
  CFlashReply(view()).ReturnNumber(1, ReplyLogging::kLogged);
}

void CFlashUI_Option::App_GetLanguageID(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetLanguageID");
  // A view without a core has no settings to read: it keeps its own texts.
  if (core() == nullptr) return;
  CFlashReply(view()).ReturnString(std::to_string(core()->Settings().LanguageIndex()), ReplyLogging::kLogged);
}

// The site option text of the core, or an empty text without a core.
void CFlashUI_Option::App_GetProgramID(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetProgramID");
  CFlashReply(view()).ReturnString(core() != nullptr ? core()->Site().siteOption : std::string(),
                                   ReplyLogging::kLogged);
}

// The reply goes out before the switch, and the switch's result is discarded, so the movie gets 1
// whether or not the switch succeeds. Without a core, or for the language already in use, the
// movie gets no reply.
void CFlashUI_Option::App_SetLanguage(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetLanguage");
  const int language = request.Number(0);
  bridge::TraceArgument(1, "언어", language);
  if (core() == nullptr || language == core()->Settings().LanguageIndex()) return;
  CFlashReply(view()).ReturnNumber(1, ReplyLogging::kLogged);
  (void)engine::SwitchProgramLanguage(*core(), language);
}

void CFlashUI_Option::App_GetDefaultFolder(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetDefaultFolder");
  std::string folder;
  if (core() != nullptr) {
    // A folder picked in this run is what the next start uses: that is the
    // one the options screen shows.
    settings::SettingsStore& store = core()->Settings();
    folder = store.ReadText(key::kDefaultSetting, key::kDefaultFolder, "");
    if (folder.empty() || !platform::FolderExists(folder)) folder = store.GetDefaultFolder();
  }
  CFlashReply(view()).ReturnString(folder, ReplyLogging::kLogged);
}

void CFlashUI_Option::App_ChangeDefaultFolder(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_ChangeDefaultFolder");
  // Without a core nothing is picked and the movie gets no reply; this command never replies.
  if (core() == nullptr) return;
  settings::SettingsStore& store = core()->Settings();
  const std::string picked = store.ChooseDefaultFolder(PickFolder);
  // An empty result means the picker was cancelled: no message and no change.
  if (picked.empty()) return;
  bridge::TraceArgument(1, "폴더", picked);
  const settings::MessageReporter* messages = bridge::MessagesOf(*this);
  // Songs, takes and exports go there: a folder the program cannot write in
  // would lose them at the next start.
  if (!IsWritableFolder(picked) || !store.SetDefaultFolder(picked)) {
    // A null message facility skips the dialog; the outcome is then silent but unchanged.
    if (messages != nullptr)
      (void)messages->ShowMessageDialog(settings::msg::kDefaultFolderNotWritable, settings::MessageType::Ok);
    return;
  }
  if (messages != nullptr)
    (void)messages->ShowMessageDialog(settings::msg::kDefaultFolderChanged, settings::MessageType::Ok);
}

void CFlashUI_Option::App_GetPrePlayVolume(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetPrePlayVolume");
  CFlashReply(view()).ReturnNumber(core() != nullptr ? core()->PrePlayVolume() : 0, ReplyLogging::kLogged);
}

void CFlashUI_Option::App_SetPrePlayVolume(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetPrePlayVolume");
  // Worked values: 150 becomes 100 and is stored as 1000; -5 becomes 0; 37 is stored as 370. This
  // setter sends no reply.
  const int volume = request.Number(0);
  bridge::TraceArgument(1, "볼륨", volume);
  if (core() == nullptr) return;
  // Clamped before scaling: x 10 of a value near the int range overflows.
  core()->SetPrePlayVolume(std::clamp(volume, 0, 100) * 10);
}

std::string CFlashUI_Option::ShortcutListText(const std::string& bytes) {
  // The size test comes first, so the compare of three bytes below always has at least three to
  // read. Worked cases: a 2-byte file of just the UTF-16 mark gives ""; a 3-byte file holding only
  // the UTF-8 mark gives "" after its mark is cut.
  if (bytes.size() <= 2) return {};
  if (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return platform::Utf16LeBytesToUtf8(std::string_view(bytes).substr(2));
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  return bytes;
}

void CFlashUI_Option::App_GetShortcutList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetShortcutList");
  std::string text;
  if (core() != nullptr) {
    // A file that cannot be read leaves the text empty; the reply still goes out so the movie is
    // not left waiting.
    if (const std::optional<std::string> bytes = platform::ReadFileBytes(core()->Settings().ShortcutListPath()))
      text = ShortcutListText(*bytes);
  }
  CFlashReply(view()).ReturnRaw(text);
}

// Stores a name and value pair the movie keeps between runs; no reply, and the write's result is
// discarded.
void CFlashUI_Option::App_SetFlashUsingVariable(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetFlashUsingVariable");
  const std::string& name = request.Text(0);
  const std::string& value = request.Text(1);
  bridge::TraceArgument(1, "이름", name);
  bridge::TraceArgument(1, "값", value);
  if (core() != nullptr) (void)core()->Settings().WriteFlashVariable(name, value);
}

// Without a core the value is an empty text.
void CFlashUI_Option::App_GetFlashUsingVariable(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetFlashUsingVariable");
  const std::string& name = request.Text(0);
  bridge::TraceArgument(1, "이름", name);
  CFlashReply(view()).ReturnString(core() != nullptr ? core()->Settings().ReadFlashVariable(name) : std::string(),
                                   ReplyLogging::kLogged);
}

void CFlashUI_Option::App_GetMainMasterVolume(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetMainMasterVolume");
  CFlashReply(view()).ReturnNumber(core() != nullptr ? core()->UserMasterVolume() : 0, ReplyLogging::kLogged);
}

// The volume goes to the mixer as the movie sends it, without the clamping App_SetPrePlayVolume
// applies; no reply.
void CFlashUI_Option::App_SetMainMasterVolume(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetMainMasterVolume");
  const int volume = request.Number(0);
  bridge::TraceArgument(1, "볼륨", volume);
  if (core() != nullptr) core()->Mixer().SetUserMasterVolume(volume);
}

void CFlashUI_Option::App_GetMainDSP(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetMainDSP");
  // The song header's master effect id, empty without a core.
  CFlashReply(view()).ReturnString(core() != nullptr ? core()->Song().header.masterDspId : std::string(),
                                   ReplyLogging::kLogged);
}

void CFlashUI_Option::App_GetMainDSPList(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetMainDSPList");
  CFlashReply reply(view());
  if (core() != nullptr)
    for (const tagMASTER_DSP& preset : core()->MasterPresets()) reply.AddRow({preset.id, preset.name});
  // The table is sent even when empty, so the movie gets an answer without a core.
  reply.ReturnTable();
}

void CFlashUI_Option::App_SetMainDSP(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetMainDSP");
  const std::string& preset = request.Text(0);
  bridge::TraceArgument(1, "마스터이펙트", preset);
  if (core() == nullptr) return;
  // The comparison runs before the preset is applied, so it tests against the id in use; the
  // preset is applied even when it equals the current one.
  if (preset != core()->Song().header.masterDspId) core()->Timeline().SetModified(true);
  core()->Mixer().SetMasterPreset(preset);
}

void CFlashUI_Option::App_GetRecordingOffset(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_GetRecordingOffset");
  CFlashReply(view()).ReturnNumber(core() != nullptr ? core()->RecordingOffset() : 0, ReplyLogging::kLogged);
}

// The offset is passed on as given; no reply.
void CFlashUI_Option::App_SetRecordingOffset(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Option::App_SetRecordingOffset");
  const int offset = request.Number(0);
  bridge::TraceArgument(1, "녹음오프셋", offset);
  if (core() != nullptr) core()->SetRecordingOffset(offset);
}

// Plays clicks while listening (about 2.5 s): 1 when the measurement started,
// 0 while the song plays or records or without sound. Flash_SetRecordLatency
// brings the result; the movie offers the offset, which App_SetRecordingOffset
// keeps.
void CFlashUI_Option::App_MeasureRecordingDelay(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Option::App_MeasureRecordingDelay");
  // Without a core Start is never called and the answer is 0.
  const bool started = core() != nullptr && core()->Calibrator().Start();
  CFlashReply(view()).ReturnNumber(started ? 1 : 0, ReplyLogging::kLogged);
}
