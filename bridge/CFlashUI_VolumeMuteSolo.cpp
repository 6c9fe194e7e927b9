#include "bridge/CFlashUI_VolumeMuteSolo.h"

CFlashUI_VolumeMuteSolo::CFlashUI_VolumeMuteSolo() {}

bool CFlashUI_VolumeMuteSolo::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Track::Dispatch(request);
}
