// Adds the commands of song information: title, position, genre, spectrum, event mode and login state.
#pragma once

#include "bridge/CFlashUI_UserLoadSave.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_BasicInfo : public CFlashUI_UserLoadSave {
 public:
  CFlashUI_BasicInfo();

  // This family's commands, then CFlashUI_UserLoadSave's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
