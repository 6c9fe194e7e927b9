// Adds the commands of options: fades, snaps, language, folders, preview volume, shortcuts, master effects,
// recording offset.
#pragma once

#include "bridge/CFlashUI_Block.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Option : public CFlashUI_Block {
 public:
  CFlashUI_Option();

  // This family's commands, then CFlashUI_Block's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
