// Loading a 30-part x 40-track song into a core on the no-sound output with
// every sound package already in the cache: the time until every block is
// armed on its paused channel (load state 2), and the resident memory once
// loaded. Tracks use 4 blocks each (160 distinct packages of 8 s Ogg Vorbis),
// so identical bytes are shared between the blocks that use them.
//
// Reference, measured in the same run: reading and deciphering each distinct
// package once from the cache, the least any load must do; and the resident
// memory of the same core before the song.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentDb.h"
#include "content/ContentSchema.h"
#include "content/SoundNames.h"
#include "content/SoundPackageCipher.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "platform/EventLoop.h"
#include "platform/IniFile.h"
#include "services/SoundCache.h"
#include "settings/SettingsStore.h"

namespace {

// Forty tracks with 4 blocks each give 160 packages. The 30 parts cycle through a track's 4
// blocks, so 1200 block instances share those 160 packages.
constexpr int kTracks = 40;
constexpr int kParts = 30;
constexpr int kBlocksPerTrack = 4;

// Block indexes stay below 10, which keeps the ids unique. For example, track 3, block 2 gives
// 500032.
long long BlockId(int track, int block) { return 500000 + track * 10LL + block; }

// Runs one or more statements and throws with SQLite's message, or "?" when none is given. The
// message is copied before sqlite3_free releases it.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

// General track 1 in 40 variations (one tone each), 4 blocks per tone at chord 1.
void BuildContent(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/pattern.dat").c_str(), &db);
  // The database is throwaway, so durability is dropped to speed up the bulk insert.
  Exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");
  Exec(db, content::ContentSchemaSql());
  // All inserts are built as one string and run in a single transaction, whose COMMIT is appended
  // at the end.
  std::string sql = "BEGIN;INSERT INTO TRACK VALUES (1, '피아노', 'Piano', 'ピアノ', 0, 0, 1000, 1);"
                    "INSERT INTO CHORD (ID, CHORD1, CHORD2) VALUES (1, 'C', 'C');";
  for (int t = 0; t < kTracks; ++t) {
    // Variation 1000+t and tone 5000+t are the same numbers SongText writes, which is how the song
    // finds these rows. Each block row is parented to its track's tone, with SORTNUM b+1.
    const std::string variation = std::to_string(1000 + t);
    const std::string tone = std::to_string(5000 + t);
    sql += "INSERT INTO TRACKVARIATION (ID, TRACK_ID, PARENT_ID, TEMPOID, KOR, ENG, JPN, VOLUME, PAN, ARRANGE, RGB,"
           " CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES (" + variation + ", 1, 0, 2, 'v', 'v', 'v', 1000, 63, '',"
           " '', '2025-01-01', 0, 1, 1);";
    sql += "INSERT INTO TONE (ID, TRACK_ID, PARENT_ID, TONE_ID, KOR, ENG, JPN, ISVISIBLE, ISHIT, SORTNUM) VALUES (" +
           tone + ", 1, " + variation + ", 1, 't', 't', 't', 1, 0, 1001);";
    for (int b = 0; b < kBlocksPerTrack; ++b)
      sql += "INSERT INTO SONGPARAMS (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG,"
             " JPN, CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES (" +
             std::to_string(BlockId(t, b)) + ", 0, 1, " + tone + ", 1, 4, 0, 1000, 63, 'b', 'b', 'b', '2025-01-01', 0, " +
             std::to_string(b + 1) + ", 0, 0);";
  }
  Exec(db, sql + "COMMIT;");
  sqlite3_close(db);
}

// 8 s of a stereo tone as Ogg Vorbis, like one block of 4 bars at 120 BPM.
std::string OggBlock(const std::string& scratch, double frequency) {
  // A one-second buffer of interleaved stereo frames is reused eight times. The phase uses the
  // absolute frame index second*44100+i, so the sine stays continuous across buffer refills. Each
  // call overwrites the same scratch file before reading it back.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(scratch.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  std::vector<float> frames(44100 * 2);
  for (int second = 0; second < 8; ++second) {
    for (int i = 0; i < 44100; ++i) {
      const float sample = static_cast<float>(0.2 * std::sin(2 * M_PI * frequency * (second * 44100 + i) / 44100.0));
      frames[2 * i] = frames[2 * i + 1] = sample;
    }
    sf_writef_float(file, frames.data(), 44100);
  }
  sf_close(file);
  return *platform::ReadFileBytes(scratch);
}

// Builds an INI text with CRLF line ends. For example, track 0's songids are
// 500000,500001,500002,500003,500000,... so over 30 parts blocks 0 and 1 appear eight times and
// blocks 2 and 3 seven times.
std::string SongText() {
  std::string text = "[GENERAL]\r\nfile_version=970\r\nuserid=bench\r\ntitle=Bench\r\nstyleid=1\r\ntempoid=2\r\n"
                     "keyid=2\r\n[CODE]\r\n";
  for (int p = 1; p <= kParts; ++p)
    text += "codeid" + std::to_string(p) + "=1\r\ncodetext" + std::to_string(p) + "=C\r\ncodetype" +
            std::to_string(p) + "=\r\n";
  for (int t = 0; t < kTracks; ++t) {
    text += "[TRACK" + std::to_string(t + 1) + "]\r\ntrackid=1\r\ntrackvariationid=" + std::to_string(1000 + t) +
            "\r\ntoneid=" + std::to_string(5000 + t) + "\r\nsongids=";
    for (int p = 0; p < kParts; ++p) text += (p ? "," : "") + std::to_string(BlockId(t, p % kBlocksPerTrack));
    text += "\r\n";
  }
  return text;
}

// VmRSS is given in kB. stol skips the leading spaces and stops at " kB". The function returns 0
// when the line is absent.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Builds everything in a fresh temporary folder: a config that selects the no-sound output, the
// content database, the settings store, one enciphered package per block in the cache, and an
// initialised engine. The cache folder has to exist before the packages are written.
struct Rig {
  Rig() {
    std::string pattern = (std::filesystem::temp_directory_path() / "riffbox-engine-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why it gets the string's writable buffer.
    root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/module/kor_ini");
    std::ofstream(root + "/module/config.ini") << "[OPTIONS]\r\nSoundOutput=nosound\r\n";
    BuildContent(root);
    content::SetContentFolder(root);
    settings::SettingsFolders folders{root + "/module", root, root, root + "/cache"};
    store = std::make_unique<settings::SettingsStore>(folders);
    std::filesystem::create_directories(store->CacheFolder());
    for (int t = 0; t < kTracks; ++t) {
      for (int b = 0; b < kBlocksPerTrack; ++b) {
        const std::string name = content::BlockSoundPath(std::to_string(BlockId(t, b)), "S");
        // The frequency steps by 13.75 Hz per package, from 13.75 Hz up to 2200 Hz for index 159,
        // so no two packages have identical bytes. Sharing therefore comes only from block ids
        // being reused.
        const std::string plain = OggBlock(root + "/scratch.ogg", 110.0 * (1 + t * kBlocksPerTrack + b) / 8);
        // Packages are stored enciphered, as the cache holds them. The reference benchmark
        // deciphers them back through the engine's downloads.
        std::ofstream(services::CachePathFor(store->CacheFolder(), name), std::ios::binary)
            << *content::EncipherSoundPackage(plain);
        packages.push_back(name);
      }
    }
    engine::EngineOptions options;
    options.loop = &loop;
    options.settings = store.get();
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    engine = std::make_unique<engine::CEngineMain>(options);
    engine->Initialise();
    song = SongText();
  }
  // The engine is released before the folder it reads from is deleted. Removal errors are ignored.
  ~Rig() {
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // An item without an attached BlockPlayback counts as not ready. A song with no tracks counts as
  // ready.
  bool AllReady() {
    for (const auto& track : engine->Song().tracks)
      for (const auto& item : track->Items()) {
        const auto* block = engine::BlockPlayback::Of(*item);
        if (block == nullptr || !block->IsReady()) return false;
      }
    return true;
  }

  std::string root;
  platform::EventLoop loop;
  std::unique_ptr<settings::SettingsStore> store;
  std::unique_ptr<engine::CEngineMain> engine;
  std::vector<std::string> packages;
  std::string song;
};

// Built once, on first use. Both benchmarks share the same engine, cache and temporary folder,
// which are torn down at exit.
Rig& TheRig() {
  static Rig rig;
  return rig;
}

// Every package is deciphered once per iteration. The byte total goes through DoNotOptimize so the
// work cannot be dropped.
void BM_ReferenceDecipherEveryPackage(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const std::string& name : rig.packages)
      bytes += rig.engine->Downloads()->DecodeSoundFile(name)->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rss_MB"] = ResidentKb() / 1024.0;
}

void BM_LoadSongWithCachedPackages(benchmark::State& state) {
  Rig& rig = TheRig();
  // Taken before the first load. With three iterations, later loads replace a song that is already
  // loaded.
  const long before = ResidentKb();
  long after = 0;
  for (auto _ : state) {
    if (rig.engine->LoadSongText(rig.song) != song::SongLoadStatus::Loaded) state.SkipWithError("not loaded");
    while (!rig.AllReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reading /proc is kept out of the measured load time.
    state.PauseTiming();
    after = ResidentKb();
    state.ResumeTiming();
  }
  size_t blocks = 0;
  // Counts the items of the last loaded song, which should be kTracks*kParts.
  for (const auto& track : rig.engine->Song().tracks) blocks += track->Items().size();
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["shared_buffers"] = static_cast<double>(rig.engine->Players().SharedByteBuffers());
  state.counters["rss_before_MB"] = before / 1024.0;
  state.counters["rss_loaded_MB"] = after / 1024.0;
}

BENCHMARK(BM_ReferenceDecipherEveryPackage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadSongWithCachedPackages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
