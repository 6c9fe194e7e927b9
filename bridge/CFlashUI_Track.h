// Adds the commands of tracks, tones, recommendations, effect items, recordings, lyrics and track effects.
//
// Tracks (CFlashUI_Track.cpp): insert by instrument id (see
// engine/InstrumentChoices.h), delete, copy, move, rename, change instrument
// and tone, audition, list, count, mute/solo state, whole-track on/off and
// the reset to a default track. Effect items, takes, track effect presets
// and lyrics (CFlashUI_TrackItems.cpp).
//
// Tracks are deleted and moved on the reply alone (1); every other change
// reaches the movie as the core's pushes.
#pragma once

#include <string>
#include <string_view>

#include "bridge/CFlashUI_Part.h"
#include "bridge/FlashCommandTable.h"

class CData_Track;

class CFlashUI_Track : public CFlashUI_Part {
 public:
  // Most tracks a song may have (message 1023 beyond).
  static constexpr int kMaxTracks = 40;

  CFlashUI_Track();

  // This family's commands, then CFlashUI_Part's.
  bool Dispatch(const CFlashRequest& request) override;

  void App_InsertTrackVariation(const CFlashRequest& request);
  void App_DeleteTrackVariation(const CFlashRequest& request);
  void App_GetMusicInstItemList(const CFlashRequest& request);
  void App_GetMusicInstItemListForChange(const CFlashRequest& request);
  void App_GetMusicInstItemListForTrack(const CFlashRequest& request);
  void App_CopyPasteTrackVariation(const CFlashRequest& request);
  void App_SetTrackVariation(const CFlashRequest& request);
  void App_GetTimbreItemList(const CFlashRequest& request);
  void App_SetTimbreVariation(const CFlashRequest& request);
  void App_MoveTrackVariation(const CFlashRequest& request);
  void App_PreplayTrackVariation(const CFlashRequest& request);
  void App_PreplayTimbre(const CFlashRequest& request);
  void App_IsTrackMuteSolo(const CFlashRequest& request);
  void App_RecommendTitle(const CFlashRequest& request);
  void App_RecommendList(const CFlashRequest& request);
  void App_PreplayRecommend(const CFlashRequest& request);
  void App_EventRecommendList(const CFlashRequest& request);
  void App_EventRecommendTitle(const CFlashRequest& request);
  void App_GetTrackCount(const CFlashRequest& request);
  void App_GetTrackFirstIndex(const CFlashRequest& request);
  void App_SetTrackNewName(const CFlashRequest& request);
  void App_SetBlockOffForTrack(const CFlashRequest& request);
  void App_TrackInit(const CFlashRequest& request);

  void App_InsertEffectTrackVariation(const CFlashRequest& request);
  void App_GetEffectItemList(const CFlashRequest& request);
  void App_PrePlayEffectItem(const CFlashRequest& request);
  void App_InsertEffectItem(const CFlashRequest& request);
  void App_DeleteEffectItem(const CFlashRequest& request);
  void App_CopyPasteEffectItem(const CFlashRequest& request);
  void App_MoveEffectItem(const CFlashRequest& request);
  void App_SetDefaultRecordTrackVariation(const CFlashRequest& request);
  void App_DeleteRecordItem(const CFlashRequest& request);
  void App_SetRecordTrackMono(const CFlashRequest& request);
  void App_GetRecordTrackMono(const CFlashRequest& request);
  void App_IsRecordActiveTrack(const CFlashRequest& request);
  void App_GetFxList(const CFlashRequest& request);
  void App_SetFx(const CFlashRequest& request);
  void App_GetFx(const CFlashRequest& request);
  void App_GetGasaCateList(const CFlashRequest& request);
  void App_GetGasaTitleList(const CFlashRequest& request);
  void App_GetGasa(const CFlashRequest& request);
  void App_GetGasaForTrack(const CFlashRequest& request);
  void App_SetGasaForTrack(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  void AddEffectCommands();
  // The track limit before a track is added: false (after message 1023)
  // when the song already has the most tracks its edition allows.
  bool RoomForAnotherTrack() const;
  // App_InsertTrackVariation after the preview stopped: the limit, then the
  // track of the instrument's kind.
  void InsertInstrumentTrack(const std::string& instrumentId);
  int InsertEffectTrack();
  // The track at `index` when it is of the given id, else null.
  CData_Track* TrackOfId(int index, std::string_view trackId) const;
  // The effect item times after the snap setting, or -1 outside the song.
  int SnappedEffectTime(int timeMs) const;

  // The track whose tones the movie listed last (App_PreplayTimbre names
  // only a tone position).
  int toneTrack_ = -1;
};
