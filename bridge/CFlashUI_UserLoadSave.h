// Adds the commands of the user's songs: server slots and local song files
// (the load and save popups). The movie addresses slots by their position
// in the last slot list it asked for (0-based); "NaN" means no slot chosen.
#pragma once

#include <string_view>

#include "bridge/CFlashUI_StyleLoad.h"
#include "bridge/FlashCommandTable.h"
#include "services/ServerSlots.h"

class CFlashUI_UserLoadSave : public CFlashUI_StyleLoad {
 public:
  CFlashUI_UserLoadSave();

  // This family's commands, then CFlashUI_StyleLoad's.
  bool Dispatch(const CFlashRequest& request) override;

  // Titles the server gives a slot that holds no song.
  static bool IsEmptySlotTitle(std::string_view title);

  void App_GetPrivateSlotInfo(const CFlashRequest& request);
  void App_SaveSlot(const CFlashRequest& request);
  void App_LoadSlot(const CFlashRequest& request);
  void App_SaveLocal(const CFlashRequest& request);
  void App_LoadLocal(const CFlashRequest& request);
  void App_IsLocalSave(const CFlashRequest& request);
  void App_IsLocalLoad(const CFlashRequest& request);
  void App_GetServerUserQuota(const CFlashRequest& request);
  void App_GetLoadedSlotIndex(const CFlashRequest& request);
  void App_SlotDelete(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  // The slot at a list position, or null (no core, outside the list).
  const services::SlotEntry* SlotAt(int position) const;
  // The slot number of an entry when it is decimal digits (it came from the
  // server and goes back into requests), else -1.
  static int SlotNumberOf(const services::SlotEntry& entry);
  void CloseOpenPopup();
};
