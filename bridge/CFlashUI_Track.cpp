#include "bridge/CFlashUI_Track.h"

CFlashUI_Track::CFlashUI_Track() {}

bool CFlashUI_Track::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Part::Dispatch(request);
}
