/*
 * Carries the commands for saving and loading songs in server slots and in local files. The movie
 * names a slot by its position in the account's slot list. SlotAt turns that position into an
 * entry, and SlotNumberOf turns the entry into the slot number that load and save use, so a
 * position is never passed where a slot number belongs. A successful save marks the slot as
 * current and the song as unchanged, and a successful load closes the popup. Dispatch tries this
 * table before CFlashUI_StyleLoad.
 */
#include "bridge/CFlashUI_UserLoadSave.h"

#include <filesystem>

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "services/SlotSaveJob.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

namespace {

// Positions arrive as text; anything but plain decimal digits is no slot.
int ParsePosition(const std::string& text) {
  // At most six plain digits: "3" gives 3, while "NaN", "-1" or "" give -1, which SlotAt rejects.
  if (text.empty() || text.size() > 6 || !platform::IsDecimalDigits(text)) return -1;
  return static_cast<int>(platform::ParseLeadingInt(text));
}

}  // namespace

CFlashUI_UserLoadSave::CFlashUI_UserLoadSave() {
  commands_.Add("App_GetPrivateSlotInfo", this, &CFlashUI_UserLoadSave::App_GetPrivateSlotInfo);
  commands_.Add("App_SaveSlot", this, &CFlashUI_UserLoadSave::App_SaveSlot);
  commands_.Add("App_LoadSlot", this, &CFlashUI_UserLoadSave::App_LoadSlot);
  commands_.Add("App_SaveLocal", this, &CFlashUI_UserLoadSave::App_SaveLocal);
  commands_.Add("App_LoadLocal", this, &CFlashUI_UserLoadSave::App_LoadLocal);
  commands_.Add("App_IsLocalSave", this, &CFlashUI_UserLoadSave::App_IsLocalSave);
  commands_.Add("App_IsLocalLoad", this, &CFlashUI_UserLoadSave::App_IsLocalLoad);
  commands_.Add("App_GetServerUserQuota", this, &CFlashUI_UserLoadSave::App_GetServerUserQuota);
  commands_.Add("App_GetLoadedSlotIndex", this, &CFlashUI_UserLoadSave::App_GetLoadedSlotIndex);
  commands_.Add("App_SlotDelete", this, &CFlashUI_UserLoadSave::App_SlotDelete);
}

bool CFlashUI_UserLoadSave::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_StyleLoad::Dispatch(request);
}

// Placeholder titles count as empty, so saving over them asks no overwrite question.
bool CFlashUI_UserLoadSave::IsEmptySlotTitle(std::string_view title) {
  return title.empty() || title == "(empty)" || title == "(비어있음)" || title == "blank slot";
}

const services::SlotEntry* CFlashUI_UserLoadSave::SlotAt(int position) const {
  if (core() == nullptr || position < 0) return nullptr;
  const auto& list = core()->Account().Slots().SlotList();
  // Bounds-checked against the list the account holds now, so a position from an older listing
  // that is now out of range gives null.
  return static_cast<size_t>(position) < list.size() ? &list[static_cast<size_t>(position)] : nullptr;
}

int CFlashUI_UserLoadSave::SlotNumberOf(const services::SlotEntry& entry) {
  // At most nine digits always fits in an int. An empty or non-digit slot number makes its slot
  // unusable for load and save.
  if (entry.slotNumber.empty() || entry.slotNumber.size() > 9 || !platform::IsDecimalDigits(entry.slotNumber))
    return -1;
  return static_cast<int>(platform::ParseLeadingInt(entry.slotNumber));
}

void CFlashUI_UserLoadSave::CloseOpenPopup() {
  if (core() != nullptr) core()->Host().CloseSongPopup();
}

void CFlashUI_UserLoadSave::App_GetPrivateSlotInfo(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_GetPrivateSlotInfo");
  CFlashReply reply(view());
  if (core() != nullptr && core()->Account().Session().LoggedIn()) {
    // Column 0 is the row's position, which the movie sends back to save and load. Logged out, the
    // table is empty.
    const auto& list = core()->Account().Slots().GetSlotList();
    for (size_t i = 0; i < list.size(); ++i) {
      const services::SlotEntry& slot = list[i];
      reply.AddRow({std::to_string(i), slot.title, slot.column1, slot.slotNumber, slot.column3});
    }
  }
  reply.ReturnTable();
}

void CFlashUI_UserLoadSave::App_SaveSlot(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_SaveSlot");
  const std::string& text = request.Text(0);
  bridge::TraceArgument(1, "슬롯인덱스", text);
  // "NaN" is checked before parsing. The synthesized request goes through this object's own
  // Dispatch, so whichever family handles App_SetMessageBoxResult receives it.
  if (text == "NaN") {
    // No slot chosen: the popup ends as a cancel would end it.
    CFlashRequest cancel;
    cancel.name = "App_SetMessageBoxResult";
    cancel.args = {"CANCEL"};
    (void)Dispatch(cancel);
    return;
  }
  const services::SlotEntry* slot = SlotAt(ParsePosition(text));
  if (slot == nullptr) return;
  const int slotNumber = SlotNumberOf(*slot);
  if (slotNumber < 0) return;
  const int position = ParsePosition(text);
  if (!IsEmptySlotTitle(slot->title) && messages() != nullptr) {
    // The question shows the position counted from 1, so position 0 appears as 1. Without a
    // messages object no question is asked.
    const int answer = messages()->ShowMessageDialog(settings::msg::kAskOverwriteSlot, settings::MessageType::YesNo,
                                                     std::to_string(position + 1));
    if (answer != settings::kResultYes) return;
  }

  engine::EngineAccount& account = core()->Account();
  bool saved = false;
  // A direct save counts only when SaveSlot reports Saved. Otherwise the host runs the save, and
  // the factory keeps the job only when SaveSlot reports NeedsDialog, handing back null in every
  // other case.
  if (account.Slots().SavesDirectly()) {
    std::unique_ptr<services::SlotSaveJob> none;
    saved = account.SaveSlot(slotNumber, none, {}) == engine::SlotSaveStart::Saved;
  } else {
    saved = core()->Host().RunSlotSave([&](services::SlotSaveJob::Post post) {
      std::unique_ptr<services::SlotSaveJob> job;
      if (account.SaveSlot(slotNumber, job, std::move(post)) != engine::SlotSaveStart::NeedsDialog) job.reset();
      return job;
    });
  }
  if (!saved) return;
  // The song now lives in that slot: it is the loaded one, and unchanged.
  account.Slots().SetCurrentSlot(slotNumber);
  // The current slot is the slot number, not the list position.
  core()->Timeline().SetModified(false);
  // Only the "QLNENG" site gets the extra push after a successful save.
  if (core()->SiteCode() == "QLNENG") core()->Pusher().Push("Flash_SendToPopup", {std::string("save")});
}

void CFlashUI_UserLoadSave::App_LoadSlot(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_LoadSlot");
  const std::string& text = request.Text(0);
  bridge::TraceArgument(1, "슬롯인덱스", text);
  // Outside the list (and "NaN") nothing is loaded: a position is never
  // taken for a slot number.
  const services::SlotEntry* slot = SlotAt(ParsePosition(text));
  if (slot == nullptr) return;
  const int slotNumber = SlotNumberOf(*slot);
  if (slotNumber < 0) return;
  // The popup is closed only when the load succeeds.
  if (core()->Account().Slots().LoadSlot(slotNumber)) CloseOpenPopup();
}

void CFlashUI_UserLoadSave::App_SaveLocal(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_SaveLocal");
  if (core() == nullptr) return;
  // The popup is closed only after a successful save.
  if (core()->LocalSongFiles().SaveSongFile(core()->Song(), std::string(), std::string())) CloseOpenPopup();
}

void CFlashUI_UserLoadSave::App_LoadLocal(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_LoadLocal");
  if (core() == nullptr) return;
  song::SongFiles& files = core()->LocalSongFiles();
  const std::optional<std::string> path = core()->Host().ChooseOpenPath(files.Host().LastSongFolder());
  if (!path) return;
  // The folder is remembered before the load is tried, so it is kept even when the file then fails
  // to load.
  files.Host().SetLastSongFolder(std::filesystem::path(*path).parent_path().string());
  // On success the title becomes the file name without its folder and extension:
  // "C:/songs/demo.sng" gives "demo".
  if (files.OpenSongFile(core()->Song(), *path) != song::SongLoadStatus::Loaded) return;
  // The song is named after its file, as the title field shows it.
  core()->Song().header.title = std::filesystem::path(*path).stem().string();
  core()->Pusher().Push("Flash_SetTitleText", {core()->Song().header.title});
  CloseOpenPopup();
}

void CFlashUI_UserLoadSave::App_IsLocalSave(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_IsLocalSave");
  const int permissions = core() != nullptr ? core()->Account().Session().permissions : 0;
  // Both local queries reply with the same permission bit masked out of the session, so any
  // nonzero value means allowed. Without a core the reply is 0.
  CFlashReply(view()).ReturnNumber(permissions & services::kPermitLocalSongFiles, ReplyLogging::kLogged);
}

void CFlashUI_UserLoadSave::App_IsLocalLoad(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_IsLocalLoad");
  const int permissions = core() != nullptr ? core()->Account().Session().permissions : 0;
  CFlashReply(view()).ReturnNumber(permissions & services::kPermitLocalSongFiles, ReplyLogging::kLogged);
}

void CFlashUI_UserLoadSave::App_GetServerUserQuota(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_GetServerUserQuota");
  CFlashReply reply(view());
  std::string used, total;
  // One row of used and total appears only when logged in and the quota query succeeds; otherwise
  // the table is empty.
  if (core() != nullptr && core()->Account().Session().LoggedIn() &&
      core()->Account().Slots().GetServerQuota(used, total))
    reply.AddRow({used, total});
  reply.ReturnTable();
}

void CFlashUI_UserLoadSave::App_GetLoadedSlotIndex(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_GetLoadedSlotIndex");
  // Replies with what SetCurrentSlot last stored, which App_SaveSlot sets to a slot number, or -1
  // without a core.
  CFlashReply(view()).ReturnNumber(core() != nullptr ? core()->Account().Slots().CurrentSlot() : -1,
                                   ReplyLogging::kLogged);
}

void CFlashUI_UserLoadSave::App_SlotDelete(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_UserLoadSave::App_SlotDelete");
  const int position = request.Number(0);
  bridge::TraceArgument(1, "슬롯인덱스", position);
  if (SlotAt(position) == nullptr || messages() == nullptr) return;
  // The position must exist in the list and the user must answer yes. DeleteSlot then receives the
  // position plus one, so position 0 becomes 1.
  if (messages()->ShowMessageDialog(settings::msg::kAskDeleteSlot, settings::MessageType::YesNo) !=
      settings::kResultYes)
    return;
  (void)core()->Account().Slots().DeleteSlot(position + 1);
}
