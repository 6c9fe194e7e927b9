// Adds the commands of style loading: the starting-song lists (genres,
// automatic compositions, older, sample and event songs), the tempo choices,
// loading one of them as the current song, auditioning them, and the tempo
// change. The lists and loads live in the core (engine::StartingSongs).
#pragma once

#include "bridge/CFlashUI_TransportBar.h"
#include "bridge/FlashCommandTable.h"

namespace engine {
enum class StartingKind : int;
}

class CFlashUI_StyleLoad : public CFlashUI_TransportBar {
 public:
  CFlashUI_StyleLoad();

  // This family's commands, then CFlashUI_TransportBar's.
  bool Dispatch(const CFlashRequest& request) override;

  void App_LoadFreeStyle(const CFlashRequest& request);
  void App_GetGenreList(const CFlashRequest& request);
  void App_GetAutoComposeList(const CFlashRequest& request);
  void App_GetOldMusicList(const CFlashRequest& request);
  void App_GetSampleMusicList(const CFlashRequest& request);
  void App_GetTempoList(const CFlashRequest& request);
  void App_GetEventSampleMusicList(const CFlashRequest& request);
  void App_ChangeTempo(const CFlashRequest& request);
  void App_LoadAutoCompose(const CFlashRequest& request);
  void App_LoadGenre(const CFlashRequest& request);
  void App_LoadOldMusic(const CFlashRequest& request);
  void App_LoadSampleMusic(const CFlashRequest& request);
  void App_LoadEventMusic(const CFlashRequest& request);
  void App_LoadEventRbw(const CFlashRequest& request);
  void App_LoadTempo(const CFlashRequest& request);
  void App_PreplayGenre(const CFlashRequest& request);
  void App_PreplayAutoCompose(const CFlashRequest& request);
  void App_PreplayOldMusic(const CFlashRequest& request);
  void App_PreplaySampleMusic(const CFlashRequest& request);
  void App_PreplayEventMusic(const CFlashRequest& request);
  void App_PreplayTempo(const CFlashRequest& request);
  void App_PrePlayStop(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  // One row per entry: name, position, then the entry's display texts.
  void SendList(engine::StartingKind kind);
  void Load(engine::StartingKind kind, int position);
  void Preview(int position);
};
