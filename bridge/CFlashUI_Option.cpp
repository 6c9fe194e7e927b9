#include "bridge/CFlashUI_Option.h"

CFlashUI_Option::CFlashUI_Option() {}

bool CFlashUI_Option::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Block::Dispatch(request);
}
