// Shared pieces of the engine tests: a settings folder, one content database
// for the whole test binary (the connection is process-wide), a recording
// push target and message presenter, and small encoded sounds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/CEngineMain.h"
#include "engine/FlashPusher.h"
#include "platform/EventLoop.h"
#include "settings/MessageCatalog.h"
#include "settings/MessagePresenter.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"

namespace engine::testing {

struct RecordedPush {
  std::string function;
  std::vector<FlashArg> arguments;
};

class RecordingPusher : public FlashPusher {
 public:
  void Push(std::string_view function, std::vector<FlashArg> arguments) override {
    std::lock_guard lock(mutex);
    pushes.push_back({std::string(function), std::move(arguments)});
  }
  std::vector<RecordedPush> Named(std::string_view function) {
    std::lock_guard lock(mutex);
    std::vector<RecordedPush> found;
    for (const auto& push : pushes)
      if (push.function == function) found.push_back(push);
    return found;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    pushes.clear();
  }

  std::mutex mutex;
  std::vector<RecordedPush> pushes;
};

class RecordingPresenter : public settings::MessagePresenter {
 public:
  int PresentMessage(settings::MessageType type, std::string text, settings::Delivery) override {
    shown.push_back({type, std::move(text)});
    const auto answer = answers.find(type);
    return answer != answers.end() ? answer->second : settings::kResultOk;
  }
  std::vector<std::pair<settings::MessageType, std::string>> shown;
  // The button pressed per message type (default: OK).
  std::map<settings::MessageType, int> answers;
};

// Points the process-wide content database at a fixture pattern.dat (once).
void UseFixtureContent();

enum class RigContent { Fixture, AlreadyChosen };

// A module folder with config.ini (OPTIONS lines given), a cache folder and
// everything a core needs; builds the core on demand. The content database is
// the fixture's unless the test binary chose its own.
class EngineRig {
 public:
  explicit EngineRig(const std::string& optionLines = "SoundOutput=nosound\r\n",
                     RigContent content = RigContent::Fixture);
  ~EngineRig();

  std::unique_ptr<CEngineMain> MakeEngine(bool initialise = true);
  std::string ModuleFolder() const { return dir.path() + "/module"; }

  testing_support::TempDir dir;
  platform::EventLoop loop;
  std::unique_ptr<settings::SettingsStore> store;
  std::unique_ptr<settings::MessageCatalog> catalog;
  std::unique_ptr<settings::MessageReporter> reporter;
  RecordingPresenter presenter;
  RecordingPusher pusher;
  services::SecretStore* secrets = nullptr;  // null: the desktop's store
};

// A PCM16 WAV file of `frames` stereo frames of a quiet square wave.
std::string WavBytes(int frames, int periodFrames = 100);

}  // namespace engine::testing
