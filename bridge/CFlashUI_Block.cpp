#include "bridge/CFlashUI_Block.h"

CFlashUI_Block::CFlashUI_Block() {}

bool CFlashUI_Block::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_VolumeMuteSolo::Dispatch(request);
}
