#include "bridge/CFlashUI_UserLoadSave.h"

CFlashUI_UserLoadSave::CFlashUI_UserLoadSave() {}

bool CFlashUI_UserLoadSave::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_StyleLoad::Dispatch(request);
}
