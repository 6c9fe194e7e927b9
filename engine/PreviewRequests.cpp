/*
 * Stops and starts auditions: a start always stops the previous one first, which pushes the stop
 * message to the UI. An empty sound path therefore only stops.
 */
#include "engine/PreviewRequests.h"

#include "engine/CEngineMain.h"

namespace engine {

void StopPreview(CEngineMain& engine) {
  engine.Pusher().Push("Flash_PreplayStop", {});
  if (CPrePlayThread* preview = engine.Preview()) preview->CancelPreview();
}

void StartPreview(CEngineMain& engine, const std::string& soundPath, const std::string& startAndEnd) {
  StopPreview(engine);
  if (soundPath.empty()) return;
  if (CPrePlayThread* preview = engine.Preview()) preview->RequestPreview(soundPath, startAndEnd, "");
}

}  // namespace engine
