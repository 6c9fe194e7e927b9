// Adds the commands of the login movie: account, login, logout and the login window.
#pragma once

#include "bridge/CFlashUIBase.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Login : public CFlashUIBase {
 public:
  CFlashUI_Login();

  // This family's commands, then CFlashUIBase's.
  bool Dispatch(const CFlashRequest& request) override;

  void App_OpenMemberReg(const CFlashRequest& request);
  void App_FindAccount(const CFlashRequest& request);
  void App_DoLogin(const CFlashRequest& request);
  void App_GetUserID(const CFlashRequest& request);
  void App_GetUserName(const CFlashRequest& request);
  void App_GetSavedUserAccount(const CFlashRequest& request);
  void App_LoginCancel(const CFlashRequest& request);
  void App_Logout(const CFlashRequest& request);
  void App_ShowLoginWindow(const CFlashRequest& request);

 protected:
  // True when a user is logged in, after the login dialog when nobody was.
  bool EnsureLoggedIn();

  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
