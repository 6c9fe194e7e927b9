// Auditions from the UI commands: every preview first tells the UI that the
// previous one stopped (Flash_PreplayStop), cancels it, and then asks the
// preview player for the new sound. UI thread only.
#pragma once

#include <string>

namespace engine {

class CEngineMain;

// Flash_PreplayStop, then the preview player's cancel.
void StopPreview(CEngineMain& engine);
// StopPreview, then the sound (a cache-relative package path) from its
// preview range ("<start ms>\x07<end ms>", or empty); an empty path plays
// nothing.
void StartPreview(CEngineMain& engine, const std::string& soundPath, const std::string& startAndEnd = {});

}  // namespace engine
