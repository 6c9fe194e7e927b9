// Exports of real songs: the content test pack (built with the tests) served
// by the reference service on loopback, and an engine of its own on the
// no-sound output whose content database is the pack's.
//
// The service renders the pack's packages on first request into one folder
// shared by every test of this binary, so each package is rendered once per
// build; a file lock keeps two test processes from using it at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "engine/CEngineMain.h"
#include "platform/EventLoop.h"
#include "settings/MessageCatalog.h"
#include "settings/MessagePresenter.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"

namespace server_testing {
class RunningService;
}
namespace server {
class ManifestPackageRenderer;
}

namespace export_song_test {

std::string PackFolder();

// The decoded text of a starting song of the pack (rbw/<name>).
std::string StartingSongText(const std::string& name);

// `text` with only its first `parts` parts and first `tracks` instrument
// tracks; blocks of parts from `onParts` on are switched off. The lyrics
// track goes; `extraSections` is appended as it stands.
std::string CutSong(const std::string& text, int parts, int onParts, int tracks, const std::string& extraSections = "");

// One 10 ms block per step from fromMs to toMs inclusive, and the one mixed
// after the master group stops: the frames a render of that span writes.
long long RenderFrames(int fromMs, int toMs);

class PrintingPresenter : public settings::MessagePresenter {
 public:
  int PresentMessage(settings::MessageType, std::string text, settings::Delivery) override;
  std::vector<std::string> shown;
};

class SongExportTest : public ::testing::Test {
 protected:
  SongExportTest();
  ~SongExportTest() override;
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  int ServicePort() const;
  engine::CEngineMain& Engine() { return *engine_; }
  // Loads a song text and waits until every block's sound has arrived.
  ::testing::AssertionResult LoadSong(const std::string& text);

  testing_support::TempDir dir;
  platform::EventLoop loop;
  PrintingPresenter presenter;

 private:
  int lockFd_ = -1;
  std::unique_ptr<server::ManifestPackageRenderer> renderer_;
  std::unique_ptr<server_testing::RunningService> service_;
  std::unique_ptr<settings::SettingsStore> store_;
  std::unique_ptr<settings::MessageCatalog> catalog_;
  std::unique_ptr<settings::MessageReporter> reporter_;
  std::unique_ptr<engine::CEngineMain> engine_;
};

}  // namespace export_song_test
