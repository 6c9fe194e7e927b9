/*
 * Registers four mixer commands in the constructor and sends each request first to this table,
 * then to CFlashUI_Track's Dispatch. Each handler reads its arguments by position and traces them.
 * It returns without effect when no core is attached, and otherwise hands the values to the core's
 * mixer.
 */
#include "bridge/CFlashUI_VolumeMuteSolo.h"

#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"

CFlashUI_VolumeMuteSolo::CFlashUI_VolumeMuteSolo() {
  commands_.Add("App_SetMasterVolume", this, &CFlashUI_VolumeMuteSolo::App_SetMasterVolume);
  commands_.Add("App_SetTrackVariationVolume", this, &CFlashUI_VolumeMuteSolo::App_SetTrackVariationVolume);
  commands_.Add("App_SetTrackVariationSolo", this, &CFlashUI_VolumeMuteSolo::App_SetTrackVariationSolo);
  commands_.Add("App_SetTrackVariationMute", this, &CFlashUI_VolumeMuteSolo::App_SetTrackVariationMute);
}

// The table is searched before the base, so a name this family registers shadows the same name in
// CFlashUI_Track; an unknown name falls through to it.
bool CFlashUI_VolumeMuteSolo::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Track::Dispatch(request);
}

void CFlashUI_VolumeMuteSolo::App_SetMasterVolume(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_VolumeMuteSolo::App_SetMasterVolume");
  const int volume = request.Number(0);
  bridge::TraceArgument(1, "볼륨", volume);
  // Arguments are traced before the core check, so a request that arrives with no core still
  // appears in the trace.
  if (core() == nullptr) return;
  core()->Mixer().SetMasterVolume(volume);
  // Only the master volume marks the timeline modified; the track volume, solo and mute handlers
  // below leave that flag as it is.
  core()->Timeline().SetModified(true);
}

void CFlashUI_VolumeMuteSolo::App_SetTrackVariationVolume(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_VolumeMuteSolo::App_SetTrackVariationVolume");
  const int track = request.Number(0);
  const int volume = request.Number(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "볼륨", volume);
  if (core() == nullptr) return;
  core()->Mixer().SetTrackVolumeAt(track, volume);
}

void CFlashUI_VolumeMuteSolo::App_SetTrackVariationSolo(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_VolumeMuteSolo::App_SetTrackVariationSolo");
  const int track = request.Number(0);
  const int on = request.Number(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "솔로", on);
  if (core() == nullptr) return;
  // Any value other than 1, for example 2 or -1, turns solo off rather than being rejected.
  core()->Mixer().SetTrackSoloAt(track, on == 1);
}

void CFlashUI_VolumeMuteSolo::App_SetTrackVariationMute(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_VolumeMuteSolo::App_SetTrackVariationMute");
  const int track = request.Number(0);
  const int on = request.Number(1);
  bridge::TraceArgument(1, "트랙번호", track);
  bridge::TraceArgument(1, "뮤트", on);
  if (core() == nullptr) return;
  // As with solo, only 1 turns mute on; everything else turns it off.
  core()->Mixer().SetTrackMuteAt(track, on == 1);
}
