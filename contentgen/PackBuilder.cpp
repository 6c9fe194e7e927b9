/*
 * Writes a whole content pack to a folder in two phases. The first phase builds the catalog, adds
 * effects, presets, previews and a demo event, then writes the two databases, the manifest, the
 * lyrics library and the starting songs. Chord previews can be added only after pattern.dat
 * exists, because they are found by querying it. The second phase renders the packages that the
 * prerender mode selects. A pool of threads takes indexes from a shared atomic counter, each
 * thread with its own PackageRenderer, while a mutex guards the report and the first error.
 */
#include "contentgen/PackBuilder.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "content/ContentDb.h"
#include "content/SoundNames.h"
#include "contentgen/LyricsLibrary.h"
#include "contentgen/PackDatabaseWriter.h"
#include "contentgen/PackExtras.h"
#include "contentgen/PackManifest.h"
#include "contentgen/PackageRenderer.h"
#include "contentgen/StartingSongs.h"

namespace contentgen {

namespace {

// Elapsed time on the monotonic clock, so the reported times do not jump if the wall clock is
// changed.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Chord previews play the block the program's chord probe finds; ask the
// written database the same question so that the names agree.
bool AddChordPreviews(const std::filesystem::path& patternDat, PackCatalog& pack, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(patternDat.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + patternDat.string();
    sqlite3_close(db);
    return false;
  }
  // Maps each block key to the package that renders it; packages with blockKey 0 are left out.
  std::map<int, const PackageEntry*> byKey;
  for (const auto& p : pack.packages) {
    if (p.blockKey) byKey[p.blockKey] = &p;
  }
  std::vector<PackageEntry> previews;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT ID FROM SONGPARAMS WHERE CHORD_ID = ? AND TRACK_ID = 1 LIMIT 1", -1, &st,
                     nullptr);
  // Probes chord ids 1 to 36. For each one, the first track-1 block on that chord is the one its
  // preview copies. Chords with no such block, or whose block has no package, are skipped.
  for (int chord = 1; st && chord <= 36; ++chord) {
    sqlite3_reset(st);
    sqlite3_bind_int(st, 1, chord);
    if (sqlite3_step(st) != SQLITE_ROW) continue;
    const int id = sqlite3_column_int(st, 0);
    const auto key = pack.blockKeys.find(id);
    if (key == pack.blockKeys.end() || !byKey.count(key->second)) continue;
    // The preview copies the block's recipe under a second path. It is not prerendered and has
    // block key 0, so it is never taken for a block package.
    PackageEntry preview = *byKey[key->second];
    preview.path = "qlnnew/" + content::ChordPreviewPath(std::to_string(id));
    preview.prerender = false;
    preview.blockKey = 0;
    previews.push_back(preview);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Previews are appended only after the loop, so the byKey pointers into pack.packages stay valid
  // while it runs.
  pack.packages.insert(pack.packages.end(), previews.begin(), previews.end());
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that fails to open and a failed write both leave the stream failed, so this one check
  // covers both.
  if (!out.flush()) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

// The test pack has two genres, uses core roles only (so at most two tones per variation),
// prerenders starter packages only and renders just one package per family.
PackBuildOptions TestPackOptions() {
  PackBuildOptions options;
  options.pack.genres = {2, 3};
  options.pack.coreRolesOnly = true;
  options.prerender = PrerenderMode::Starter;
  options.onePerFamily = true;
  return options;
}

bool BuildContentPack(const std::filesystem::path& outDir, const PackBuildOptions& options,
                      PackBuildReport* report, std::string* error,
                      const std::function<void(const std::string&)>& progress) {
  PackBuildReport local;
  PackBuildReport& r = report ? *report : local;
  const auto start = std::chrono::steady_clock::now();
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    if (error) *error = "cannot create " + outDir.string() + ": " + ec.message();
    return false;
  }

  PackCatalog pack = BuildPackCatalog(options.pack);
  AddEffectSounds(pack, options.pack);
  AddEffectPresets(pack);
  AddPreviews(pack, options.pack);
  const std::string suffix =
      options.eventKeySuffix.empty() ? std::string(content::kDefaultEventKeySuffix) : options.eventKeySuffix;
  AddDemoEvent(pack, options.pack, content::ExpectedEventKey(suffix));

  // The body of the sixth lyric goes to the starting songs; with five or fewer lyrics they get an
  // empty string.
  const std::string lyrics = Lyrics().size() > 5 ? Lyrics()[5].body : std::string();
  const std::vector<StartingSong> songs = PlanStartingSongs(pack, options.pack, lyrics);
  // While event.dat is attached the remake list reads its GENRE and
  // REMAKEFILE instead of the content's, so it carries both.
  pack.event["GENRE"] = pack.pattern["GENRE"];
  pack.event["REMAKEFILE"] = pack.pattern["REMAKEFILE"];

  // Every table whose name begins with SONGPARAM counts toward the block total.
  for (const auto& [table, rows] : pack.pattern) {
    if (table.rfind("SONGPARAM", 0) == 0) r.blocks += rows.size();
  }
  // The order matters. AddChordPreviews reads the pattern.dat just written and adds packages, so
  // the manifest is written after it and includes the previews. The || chain stops at the first
  // failure, leaving its message in *error.
  if (!WritePackDatabase(pack.pattern, DatabaseKind::Content, outDir / "pattern.dat", error) ||
      !WritePackDatabase(pack.event, DatabaseKind::Event, outDir / "event.dat", error) ||
      !AddChordPreviews(outDir / "pattern.dat", pack, error) ||
      !PackManifest::Write(pack.packages, outDir / kManifestFileName, error) ||
      !WriteLyricsLibrary(outDir / kLyricsFileName, error)) {
    return false;
  }
  r.packages = pack.packages.size();
  std::filesystem::create_directories(outDir / "rbw", ec);
  for (const auto& song : songs) {
    if (!WriteFile(outDir / "rbw" / song.fileName, song.blob, error)) return false;
  }
  r.songs = songs.size();
  r.databaseSeconds = SecondsSince(start);
  if (progress) {
    progress("databases and manifest written: " + std::to_string(r.blocks) + " blocks, " +
             std::to_string(r.packages) + " packages");
  }

  // Packages to render now.
  std::vector<const PackageEntry*> work;
  // With onePerFamily, only the first package met for each (recipe type, role) pair is considered.
  std::set<std::pair<RecipeType, Role>> families;
  for (const auto& p : pack.packages) {
    if (options.prerender == PrerenderMode::None) break;
    if (options.prerender == PrerenderMode::Starter && !p.prerender) continue;
    if (options.onePerFamily && !families.insert({p.recipe.type, p.recipe.plan.role}).second) continue;
    if (std::filesystem::exists(outDir / p.path)) continue;
    work.push_back(&p);
  }
  if (progress && !work.empty()) progress("rendering " + std::to_string(work.size()) + " packages");
  const auto renderStart = std::chrono::steady_clock::now();
  // Shared work cursor: each post-increment hands a different index to one thread, and a thread
  // stops once its index reaches work.size().
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::string firstError;
  const std::string soundFont = options.soundFont.empty() ? kDefaultSoundFont : options.soundFont;
  const std::string key =
      options.soundKey.empty() ? std::string(content::kDefaultSoundKey) : options.soundKey;
  // A worker that cannot create its renderer records the message and returns. The other workers
  // still drain the queue, but the build then reports failure.
  auto worker = [&] {
    std::string message;
    auto renderer = PackageRenderer::Create(soundFont, &message);
    if (!renderer) {
      std::lock_guard<std::mutex> guard(lock);
      if (firstError.empty()) firstError = message;
      return;
    }
    for (size_t i = next++; i < work.size(); i = next++) {
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = renderer->RenderPackageFile(work[i]->recipe, outDir / work[i]->path, key, &message);
      const double seconds = SecondsSince(t0);
      // The lock is taken only after the render, so renders run in parallel and only the
      // bookkeeping is serialised.
      std::lock_guard<std::mutex> guard(lock);
      if (!ok) {
        if (firstError.empty()) firstError = work[i]->path + ": " + message;
        continue;
      }
      ++r.rendered;
      r.renderTimes.push_back(seconds);
      r.renderedBytes += std::filesystem::file_size(outDir / work[i]->path, ec);
      // Progress is reported on every 25th successful render, counted across all threads.
      if (progress && r.rendered % 25 == 0) {
        progress("rendered " + std::to_string(r.rendered) + " of " + std::to_string(work.size()));
      }
    }
  };
  // The thread count is clamped to 1..work.size(), e.g. 8 threads for 3 packages gives 3. The
  // calling thread is one of them, so only threads - 1 are spawned.
  const int threads = std::max(1, std::min<int>(options.threads, static_cast<int>(work.size())));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  // With no work, no renderer is created at all.
  if (!work.empty()) worker();
  for (auto& t : pool) t.join();
  r.renderSeconds = SecondsSince(renderStart);
  // One failed package fails the build, yet every other package is still rendered and kept on
  // disk.
  if (!firstError.empty()) {
    if (error) *error = firstError;
    return false;
  }
  return true;
}

}  // namespace contentgen
