// Adds the commands of the login movie: account, login, logout and the login window.
#pragma once

#include "bridge/CFlashUIBase.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Login : public CFlashUIBase {
 public:
  CFlashUI_Login();

  // This family's commands, then CFlashUIBase's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
