// Adds the commands of style loading: genre, sample, old-song and tempo lists, loading and previewing them.
#pragma once

#include "bridge/CFlashUI_TransportBar.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_StyleLoad : public CFlashUI_TransportBar {
 public:
  CFlashUI_StyleLoad();

  // This family's commands, then CFlashUI_TransportBar's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
