// Adds the commands of tracks, tones, recommendations, effect items, recordings, lyrics and track effects.
#pragma once

#include "bridge/CFlashUI_Part.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Track : public CFlashUI_Part {
 public:
  CFlashUI_Track();

  // This family's commands, then CFlashUI_Part's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
