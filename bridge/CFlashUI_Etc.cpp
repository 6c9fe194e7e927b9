#include "bridge/CFlashUI_Etc.h"

CFlashUI_Etc::CFlashUI_Etc() {}

bool CFlashUI_Etc::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Option::Dispatch(request);
}
