#include "bridge/CFlashUI_Login.h"

CFlashUI_Login::CFlashUI_Login() {}

bool CFlashUI_Login::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUIBase::Dispatch(request);
}
