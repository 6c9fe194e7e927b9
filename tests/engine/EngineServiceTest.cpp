// The core against the reference service on loopback: a song whose packages
// are only on the stream server is loaded, every package is fetched into the
// cache, deciphered and handed to its blocks, and every block ends armed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EngineTestSupport.h"
#include "services/RawServer.h"
#include "content/SoundNames.h"
#include "content/SoundPackageCipher.h"
#include "engine/BlockPlayback.h"
#include "server/ServiceFixture.h"

namespace engine::testing {
namespace {

// Blocks of this song: track 1 has 10001 twice and 10011, track 2 has 10003 and 10001, track 3 has
// 20001 and 20002, and the effect track has id 111. The zero ids give no block with a sound. That
// is eight blocks over six distinct packages.
constexpr const char* kFetchedSong =
    "[GENERAL]\r\nfile_version=970\r\nuserid=tester\r\ntitle=Fetched\r\nstyleid=3\r\ntempoid=2\r\nkeyid=2\r\n"
    "[CODE]\r\ncodeid1=1\r\ncodetext1=C\r\ncodetype1=\r\ncodeid2=1\r\ncodetext2=C\r\ncodetype2=\r\n"
    "codeid3=2\r\ncodetext3=Dm\r\ncodetype3=\r\n"
    "[TRACK1]\r\ntrackid=1\r\ntrackvariationid=101\r\ntoneid=1011\r\nsongids=10001,10001,10011\r\n"
    "[TRACK2]\r\ntrackid=1\r\ntrackvariationid=101\r\ntoneid=1011\r\nsongids=10003,10001,0\r\n"
    "[TRACK3]\r\ntrackid=2\r\ntrackvariationid=201\r\ntoneid=2011\r\nsongids=20001,20002,0\r\n"
    "[EFFECTTRACK0]\r\nvolume=1000\r\nid1=111\r\npos1=2\r\n";

class EngineServiceTest : public server_testing::ServiceTest {};

TEST_F(EngineServiceTest, LoadingASongFetchesEveryPackageAndArmsEveryBlock) {
  // Six distinct packages for eight blocks.
  const std::vector<std::string> packages = {
      content::BlockSoundPath("10001", "S"), content::BlockSoundPath("10003", "S"),
      content::BlockSoundPath("10011", "S"), content::BlockSoundPath("20001", "S"),
      content::BlockSoundPath("20002", "S"), content::EffectSoundPath("111")};
  // Each package is stored enciphered under qlnnew, with WAV bytes of a different size each, and
  // all are written before Start.
  for (size_t i = 0; i < packages.size(); ++i)
    server_testing::WriteFile(pack_ / "qlnnew" / packages[i],
                              *content::EncipherSoundPackage(WavBytes(4410 + static_cast<int>(i) * 441)));
  Start();

  EngineRig rig;
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.messages = rig.reporter.get();
  options.pusher = &rig.pusher;
  // The engine fetches packages from the loopback service just started.
  options.soundServer = {"127.0.0.1", running_->port()};
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  CEngineMain engine(options);
  ASSERT_TRUE(engine.Initialise());
  ASSERT_EQ(engine.LoadSongText(kFetchedSong), song::SongLoadStatus::Loaded);

  std::vector<BlockPlayback*> blocks;
  // Only items with a sound path have playback; these are the eight blocks counted in the song
  // text.
  for (const auto& track : engine.Song().tracks)
    for (const auto& item : track->Items())
      if (!item->soundPath.empty()) blocks.push_back(BlockPlayback::Of(*item));
  ASSERT_EQ(blocks.size(), 8u);
  // Packages arrive in the background, so readiness is polled every 20ms for up to 30s. A block
  // still not ready then fails the State check below, which names its sound path.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto allReady = [&] {
    for (BlockPlayback* block : blocks)
      if (!block->IsReady()) return false;
    return true;
  };
  while (!allReady() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (BlockPlayback* block : blocks) EXPECT_EQ(block->State(), 2) << block->Item().soundPath;

  // 10001 backs three blocks yet is requested once, and its bytes are held once for all three.
  EXPECT_EQ(engine.Downloads()->DownloadCount(), 6) << "one request per distinct package";
  EXPECT_EQ(engine.Players().SharedByteBuffers(), 6u) << "blocks of one package share its bytes";
  EXPECT_TRUE(rig.presenter.shown.empty());
}

TEST_F(EngineServiceTest, TakesComeFromTheRecordServerAndPackagesFromTheOverriddenSoundServer) {
  server_testing::WriteFile(pack_ / "qlnnew" / content::BlockSoundPath("10001", "S"),
                            *content::EncipherSoundPackage(WavBytes(4410)));
  Start();
  // The record server answers 404; the test needs only the head of the request it receives.
  testing_support::RawServer records(testing_support::HttpAnswer(404, ""), 0);
  // config.ini points the sound server elsewhere than the edition's; the
  // record server keeps its own address.
  EngineRig rig("SoundOutput=nosound\r\nRIFFBOX_PUMP_URL=127.0.0.1\r\nRIFFBOX_PUMP_PORT=" +
                std::to_string(running_->port()) + "\r\n");
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.messages = rig.reporter.get();
  options.pusher = &rig.pusher;
  options.soundServer = {"127.0.0.1", testing_support::ClosedPort()};
  options.recordServer = {"127.0.0.1", records.port()};
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  CEngineMain engine(options);
  ASSERT_TRUE(engine.Initialise());
  ASSERT_EQ(engine.LoadSongText("[GENERAL]\r\nfile_version=970\r\nuserid=tester\r\nstyleid=3\r\ntempoid=2\r\nkeyid=2\r\n"
                                "[CODE]\r\ncodeid1=1\r\ncodetext1=C\r\ncodetype1=\r\n"
                                "[TRACK1]\r\ntrackid=1\r\ntrackvariationid=101\r\ntoneid=1011\r\nsongids=10001\r\n"
                                "[RECORDTRACK1]\r\nvolume=1000\r\nfilename=1234567_take.wav\r\ntime=1000\r\npos=0\r\n"),
            song::SongLoadStatus::Loaded);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  BlockPlayback* block = BlockPlayback::Of(*engine.Song().tracks[0]->Items()[0]);
  // Waits up to 20s both for the take's request to reach the record server and for the package to
  // arm the block.
  while ((records.lastHead().empty() || !block->IsReady()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The take 1234567_take.wav is asked for under /recfiles/234/567/: the folders are digits two to
  // four and five to seven of its number.
  EXPECT_NE(records.lastHead().find("GET /recfiles/234/567/1234567_take.wav"), std::string::npos)
      << records.lastHead();
  EXPECT_TRUE(block->IsReady()) << "the package came from the overriding sound server";
}

}  // namespace
}  // namespace engine::testing
