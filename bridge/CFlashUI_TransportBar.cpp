#include "bridge/CFlashUI_TransportBar.h"

CFlashUI_TransportBar::CFlashUI_TransportBar() {}

bool CFlashUI_TransportBar::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Login::Dispatch(request);
}
