#include "bridge/CFlashUI_Part.h"

CFlashUI_Part::CFlashUI_Part() {}

bool CFlashUI_Part::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_BasicInfo::Dispatch(request);
}
