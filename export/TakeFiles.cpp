/*
 * Converts and copies the engine song's recorded takes. ForEachTake walks the record tracks and
 * hands each record item to a visitor. ConvertTakesToMp3 encodes each take's wave into an MP3
 * beside it, deletes the wave, repoints the take and reloads its playback. CopyTakesForSlot copies
 * each take's file into the cache under a slot-specific name. Both count successes and failures in
 * a TakeSaveResult instead of stopping at the first failure.
 */
#include "export/TakeFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "export/WaveTomp3.h"
#include "settings/SettingsStore.h"
#include "song/CData_RecordSong.h"
#include "utilz/PebbleUtilz.h"

namespace exporting {

namespace {

constexpr unsigned kTakeBitrateKbps = 128;
constexpr unsigned kTakeSampleRate = 44100;

// Compared in lower case, so "take.WAV" counts too.
bool IsWav(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav";
}

template <typename Visit>
void ForEachTake(engine::CEngineMain& engine, Visit visit) {
  // Items that are not record songs are skipped by the dynamic_cast.
  for (const auto& track : engine.Song().tracks) {
    if (!track->IsRecord()) continue;
    for (const auto& item : track->Items())
      if (auto* take = dynamic_cast<CData_RecordSong*>(item.get())) visit(*track, *take);
  }
}

}  // namespace

TakeSaveResult ConvertTakesToMp3(engine::CEngineMain& engine, const EncodeTexts& texts) {
  TakeSaveResult result;
  const std::filesystem::path folder = engine.Settings().RecordFolder();
  // A copy, so the caller's texts stay as given; only the title and encoder name change for takes.
  EncodeTexts takeTexts = texts;
  takeTexts.title = "user record";
  takeTexts.product = "riffbox";
  ForEachTake(engine, [&](CData_Track&, CData_RecordSong& take) {
    // Only a file inside the record folder is ours to convert and delete.
    const std::filesystem::path name = std::filesystem::path(take.soundPath).filename();
    const std::filesystem::path wave = folder / name;
    // Takes with no name, a non-wave file, or a missing wave are skipped without being counted.
    if (name.empty() || !IsWav(name) || !std::filesystem::exists(wave)) return;
    std::filesystem::path mp3Name = name;
    mp3Name.replace_extension(".mp3");
    if (!WaveTomp3((folder / mp3Name).string(), wave.string(), takeTexts, kTakeBitrateKbps, kTakeSampleRate,
                   nullptr)) {
      ++result.failed;
      return;
    }
    // The wave is deleted only after the MP3 was written; a failed delete is ignored and still
    // counts as done.
    std::error_code ignored;
    std::filesystem::remove(wave, ignored);
    {
      // Changed under the take's own lock; the new value is a bare file name, which the next call
      // resolves against the record folder again.
      std::lock_guard itemLock(take.lock);
      take.soundPath = mp3Name.string();
    }
    // The take plays from its new file from now on.
    if (engine::BlockPlayback* block = engine::BlockPlayback::Of(take))
      engine.Players().LoadBlock(*block, nullptr);
    ++result.done;
  });
  return result;
}

TakeSaveResult CopyTakesForSlot(engine::CEngineMain& engine, const std::string& userText, int slot) {
  TakeSaveResult result;
  const std::filesystem::path folder = engine.Settings().RecordFolder();
  const std::filesystem::path cache = engine.Settings().CacheFolder();
  // Each take is looked up in the record folder first, then in the cache; for example, user "u"
  // and slot 3 give "u_3_" plus a GUID in the cache, replacing any file already there.
  ForEachTake(engine, [&](CData_Track&, CData_RecordSong& take) {
    const std::filesystem::path name = std::filesystem::path(take.soundPath).filename();
    std::filesystem::path source = folder / name;
    if (!std::filesystem::exists(source)) source = cache / name;
    char guid[kPebbleGuidBufferLength] = {};
    CreateGUID(guid);
    const std::string slotName = userText + "_" + std::to_string(slot) + "_" + guid;
    std::error_code error;
    if (name.empty() || !std::filesystem::copy_file(source, cache / slotName,
                                                    std::filesystem::copy_options::overwrite_existing, error)) {
      ++result.failed;
      return;
    }
    // Set only after a successful copy.
    take.slotFileName = slotName;
    ++result.done;
  });
  return result;
}

}  // namespace exporting
