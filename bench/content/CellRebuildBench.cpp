// Rebuilding every cell of a 30-part x 40-track song (1200 cells: block key,
// cell block list, candidate parse, sound name) against a content database
// of realistic size. Reported with the statements prepared per rebuild and
// the ratio against a reference measured in the same run: the least any
// implementation must do per cell (one bound primary-key look-up of the block
// on an already prepared statement).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/CatalogQueries.h"
#include "content/ContentItemResolver.h"
#include "content/ContentSchema.h"
#include "content/ContentQuery.h"
#include "content/CppSQLite3DB.h"
#include "song/CData_Song.h"

namespace {

// The content holds 40 tracks x 10 variations x 3 tones x 12 chords x 6 blocks, which is 86 400
// blocks. The song uses 40 tracks x 30 parts, which is 1200 cells.
constexpr int kTracks = 40;
constexpr int kParts = 30;
constexpr int kVariations = 10;
constexpr int kTones = 3;
constexpr int kChords = 12;
constexpr int kBlocksPerCell = 6;

// General tracks 100..139; tone id = track * 100 + variation * 10 + tone;
// block id = tone id * 1000 + chord * 10 + position.
long long ToneId(int track, int variation, int tone) { return track * 100LL + variation * 10 + tone; }
// Ids never overlap: variation * 10 + tone stays under 100, and chord * 10 + position stays under
// 1000. For example, track 100, variation 2, tone 1 gives tone 10021; with chord 5 and position 3
// that gives block 10021053.
long long BlockId(long long tone, int chord, int position) { return tone * 1000 + chord * 10 + position; }

// Runs one or more statements. On failure it copies SQLite's message (or "?" when there is none)
// before freeing it, then throws.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

// ~86 000 general blocks, as many tones and variations as a full content set.
std::string BuildContent(const std::string& folder) {
  const std::string path = folder + "/pattern.dat";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // No sync and an in-memory journal only speed up the build; the folder is removed with Content.
  Exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");
  Exec(db, content::ContentSchemaSql());
  // One transaction around every insert, so no row pays for a commit of its own.
  Exec(db, "BEGIN");
  // Both inserts are prepared once and rebound for each row; every other column is a fixed
  // literal.
  sqlite3_stmt* block = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO SONGPARAMS (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN,"
                     " KOR, ENG, JPN, CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME)"
                     " VALUES (?, ?, ?, ?, ?, 4, 0, 1000, 63, '블록', 'Block', 'ブロック', '2025-01-01', 0, ?, 0, 0)",
                     -1, &block, nullptr);
  sqlite3_stmt* tone = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO TONE (ID, TRACK_ID, PARENT_ID, TONE_ID, KOR, ENG, JPN, ISVISIBLE, ISHIT, SORTNUM)"
                     " VALUES (?, ?, ?, ?, '톤', 'Tone', 'トーン', 1, 0, ?)",
                     -1, &tone, nullptr);
  for (int t = 0; t < kTracks; ++t) {
    const int track = 100 + t;
    for (int v = 0; v < kVariations; ++v) {
      for (int n = 0; n < kTones; ++n) {
        const long long toneId = ToneId(track, v, n);
        // The tone's parent is the variation id, track * 100 + v. Its tone number runs from 1 and
        // its sort number from 1001.
        sqlite3_bind_int64(tone, 1, toneId);
        sqlite3_bind_int(tone, 2, track);
        sqlite3_bind_int64(tone, 3, track * 100LL + v);
        sqlite3_bind_int(tone, 4, n + 1);
        sqlite3_bind_int(tone, 5, 1001 + n);
        sqlite3_step(tone);
        // Reset lets the statement run again; each parameter is rebound before the next step.
        sqlite3_reset(tone);
        for (int chord = 1; chord <= kChords; ++chord) {
          for (int position = 0; position < kBlocksPerCell; ++position) {
            const long long id = BlockId(toneId, chord, position);
            sqlite3_bind_int64(block, 1, id);
            // Every other block reuses the audio of its neighbour.
            sqlite3_bind_int64(block, 2, position % 2 == 1 ? id - 1 : 0);
            sqlite3_bind_int(block, 3, track);
            sqlite3_bind_int64(block, 4, toneId);
            sqlite3_bind_int(block, 5, chord);
            sqlite3_bind_int(block, 6, position + 1);
            sqlite3_step(block);
            sqlite3_reset(block);
          }
        }
      }
    }
  }
  sqlite3_finalize(block);
  sqlite3_finalize(tone);
  // ANALYZE after the commit gives the planner statistics of a full table, so the timed look-ups
  // run on realistic plans.
  Exec(db, "COMMIT; ANALYZE;");
  sqlite3_close(db);
  return path;
}

// The context a rebuild is asked for, with the block id the item starts from.
struct SongCell {
  content::CellContext context;
  std::string blockId;
};

class Content {
 public:
  // mkdtemp rewrites the XXXXXX in place, hence the writable buffer.
  Content() {
    std::string pattern = (std::filesystem::temp_directory_path() / "riffbox-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    db.open(BuildContent(folder));
    // Each track keeps one tone, chosen as variation t % 10 and tone t % 3. Each part takes chord
    // 1 + part % 12 and block position part % 6. For example, t = 13 and part 25 give tone 11331,
    // chord 2 and block 11331021.
    for (int t = 0; t < kTracks; ++t) {
      const int track = 100 + t;
      const long long toneId = ToneId(track, t % kVariations, t % kTones);
      for (int part = 0; part < kParts; ++part) {
        const int chord = 1 + part % kChords;
        cells.push_back({{std::to_string(track), std::to_string(toneId), std::to_string(chord)},
                         std::to_string(BlockId(toneId, chord, part % kBlocksPerCell))});
      }
    }
  }
  // Uses the error_code overload so the destructor never throws.
  ~Content() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string folder;
  CppSQLite3DB db;
  std::vector<SongCell> cells;
};

// A function-local static, so the database is built once, before the first timed loop, and all
// three benchmarks query the same file.
Content& Shared() {
  static Content content;
  return content;
}

void BM_RebuildAllCells(benchmark::State& state) {
  Content& content = Shared();
  content::CatalogQueries queries(content.db);
  content::ContentItemResolver resolver(queries, nullptr);
  // Taken before the loop, so the counters show what this benchmark prepared on the shared
  // connection.
  const size_t preparedBefore = content.db.preparedStatementCount();
  size_t resolved = 0;
  for (auto _ : state) {
    // Fresh items each iteration, built with the clock paused, so each rebuild starts from
    // untouched items and only the rebuild is timed.
    state.PauseTiming();
    std::vector<std::unique_ptr<CData_Song>> items;
    for (const SongCell& cell : content.cells) items.push_back(std::make_unique<CData_Song>(cell.blockId));
    state.ResumeTiming();
    for (size_t i = 0; i < items.size(); ++i) {
      const content::ItemRebuild rebuilt = resolver.RebuildItem(
          *items[i], content.cells[i].context, content::BlockChoice::Keep, content::DownloadMode::Skip);
      // Counts cells whose rebuild found a sound path; per rebuild this is at most 1200.
      resolved += !rebuilt.soundPath.empty();
    }
  }
  state.counters["cells"] = static_cast<double>(content.cells.size());
  state.counters["resolved_per_rebuild"] = static_cast<double>(resolved) / static_cast<double>(state.iterations());
  // After the first rebuild every statement comes from the cache.
  state.counters["prepared_in_run"] = static_cast<double>(content.db.preparedStatementCount() - preparedBefore);
  state.counters["prepared_total"] = static_cast<double>(content.db.preparedStatementCount());
}

// A chord change on every cell: equivalent block, key, cell list, name.
void BM_RebuildAllCellsForNewChords(benchmark::State& state) {
  Content& content = Shared();
  content::CatalogQueries queries(content.db);
  content::ContentItemResolver resolver(queries, nullptr);
  const size_t preparedBefore = content.db.preparedStatementCount();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<CData_Song>> items;
    for (const SongCell& cell : content.cells) items.push_back(std::make_unique<CData_Song>(cell.blockId));
    state.ResumeTiming();
    for (size_t i = 0; i < items.size(); ++i) {
      // Each cell moves to the next chord and wraps around: "5" becomes "6", and "12" becomes "1".
      content::CellContext moved = content.cells[i].context;
      moved.chordId = std::to_string(1 + (std::stoi(moved.chordId) % kChords));
      resolver.RebuildItem(*items[i], moved, content::BlockChoice::MusicalEquivalent, content::DownloadMode::Skip);
    }
  }
  state.counters["prepared_in_run"] = static_cast<double>(content.db.preparedStatementCount() - preparedBefore);
  state.counters["prepared_total"] = static_cast<double>(content.db.preparedStatementCount());
}

// Reference: one bound primary-key look-up per cell on a prepared statement.
void BM_ReferenceOneLookupPerCell(benchmark::State& state) {
  Content& content = Shared();
  // The cell's block id is bound as an integer to the named parameter.
  const std::string sql = "SELECT ID, REF_ID FROM SONGPARAMS WHERE ID = :block";
  for (auto _ : state) {
    for (const SongCell& cell : content.cells) {
      benchmark::DoNotOptimize(
          content::RunFirstValueQuery(content.db, sql, {{":block", std::stoll(cell.blockId)}}));
    }
  }
}

// Registered first, so the reporter holds the reference time when the two rebuilds are reported.
BENCHMARK(BM_ReferenceOneLookupPerCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAllCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAllCellsForNewChords)->Unit(benchmark::kMillisecond);

}  // namespace

// Prints the ratio of each rebuild to the reference after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the usual table first. Runs seen before a run whose name holds "Reference" get no
  // ratio, because reference_ is still 0. For example, a 2 ms reference and a 30 ms rebuild print
  // 15x.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The times are in each run's own unit, which is milliseconds for all three registrations;
      // the "per 1200 cells" text matches kTracks x kParts.
      const double ms = run.GetAdjustedRealTime();
      const double cpuMs = run.GetAdjustedCPUTime();
      if (run.benchmark_name().find("Reference") != std::string::npos) {
        reference_ = ms;
        referenceCpu_ = cpuMs;
      } else if (reference_ > 0) {
        // CPU time as well: on a shared machine the wall time includes waits
        // for a core.
        GetOutputStream() << "  " << run.benchmark_name() << ": " << ms << " ms (" << cpuMs
                          << " ms CPU) per 1200 cells, " << ms / reference_ << "x the reference ("
                          << cpuMs / referenceCpu_ << "x in CPU time); target: under 50 ms\n";
      }
    }
  }

 private:
  // Kept across calls, since each benchmark's runs arrive in a separate ReportRuns call.
  double reference_ = 0;
  double referenceCpu_ = 0;
};

// Replaces the default console reporter with the ratio reporter; Initialize first takes the
// benchmark flags out of argv.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
