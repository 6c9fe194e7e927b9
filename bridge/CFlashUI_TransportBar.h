// Adds the commands of the transport bar: play, pause, stop, previous, record, repeat and the song popups.
#pragma once

#include "bridge/CFlashUI_Login.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_TransportBar : public CFlashUI_Login {
 public:
  CFlashUI_TransportBar();

  // This family's commands, then CFlashUI_Login's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
