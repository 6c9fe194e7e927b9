#include "bridge/CFlashUI_BasicInfo.h"

CFlashUI_BasicInfo::CFlashUI_BasicInfo() {}

bool CFlashUI_BasicInfo::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_UserLoadSave::Dispatch(request);
}
