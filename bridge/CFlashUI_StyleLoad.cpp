#include "bridge/CFlashUI_StyleLoad.h"

CFlashUI_StyleLoad::CFlashUI_StyleLoad() {}

bool CFlashUI_StyleLoad::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_TransportBar::Dispatch(request);
}
