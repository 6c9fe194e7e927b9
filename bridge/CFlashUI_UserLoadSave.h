// Adds the commands of the user's songs: server slots and local song files.
#pragma once

#include "bridge/CFlashUI_StyleLoad.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_UserLoadSave : public CFlashUI_StyleLoad {
 public:
  CFlashUI_UserLoadSave();

  // This family's commands, then CFlashUI_StyleLoad's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
