// Adds the commands of song parts: insert, delete, copy, move, chord codes and part names.
#pragma once

#include "bridge/CFlashUI_BasicInfo.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Part : public CFlashUI_BasicInfo {
 public:
  CFlashUI_Part();

  // This family's commands, then CFlashUI_BasicInfo's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
