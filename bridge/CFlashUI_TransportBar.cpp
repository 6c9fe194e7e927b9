#include "bridge/CFlashUI_TransportBar.h"

#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"

CFlashUI_TransportBar::CFlashUI_TransportBar() {
  commands_.Add("App_MusicPlay", this, &CFlashUI_TransportBar::App_MusicPlay);
  commands_.Add("App_MusicPause", this, &CFlashUI_TransportBar::App_MusicPause);
  commands_.Add("App_MusicStop", this, &CFlashUI_TransportBar::App_MusicStop);
  commands_.Add("App_MusicPrev", this, &CFlashUI_TransportBar::App_MusicPrev);
  commands_.Add("App_MusicRecord", this, &CFlashUI_TransportBar::App_MusicRecord);
  commands_.Add("App_MusicRepeat", this, &CFlashUI_TransportBar::App_MusicRepeat);
}

bool CFlashUI_TransportBar::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Login::Dispatch(request);
}

void CFlashUI_TransportBar::App_MusicPlay(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPlay");
  // A second play while playing would re-arm every block mid-song.
  if (core() == nullptr || core()->playing) return;
  core()->Transport().Play();
}

void CFlashUI_TransportBar::App_MusicPause(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPause");
  if (core() == nullptr) return;
  core()->Transport().Pause();
}

void CFlashUI_TransportBar::App_MusicStop(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicStop");
  if (core() == nullptr) return;
  core()->Transport().Stop();
}

void CFlashUI_TransportBar::App_MusicPrev(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPrev");
  if (core() == nullptr) return;
  core()->Transport().Seek(0.0);
}

void CFlashUI_TransportBar::App_MusicRecord(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicRecord");
  bridge::TraceLine(1, "recording is not available in this build", bridge::kTraceColourDetail);
}

void CFlashUI_TransportBar::App_MusicRepeat(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicRepeat");
  const int repeat = request.Number(0);
  bridge::TraceArgument(1, "반복", repeat);
  if (core() == nullptr) return;
  core()->Transport().SetRepeat(repeat == 1);
}
