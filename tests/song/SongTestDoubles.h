// Test doubles for the song loader's collaborators, and helpers that build
// and describe song documents.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "song/DocumentSongBuilder.h"
#include "song/SongContentCheck.h"
#include "song/SongFileHost.h"
#include "song/SongMessages.h"
#include "song/SongSession.h"
#include "song/SongTextLoader.h"
#include "song/UrlFetcher.h"

namespace songtest {

// A content database in memory: accepts everything unless ids are listed as
// missing.
class FakeContent : public song::SongContentCheck {
 public:
  // Logs the query, then answers by variation id alone, whatever the track.
  bool VariationExists(const std::string& trackId, const std::string& variationId) override {
    calls.push_back("variation " + trackId + " " + variationId);
    return !missingVariations.count(variationId);
  }
  // Logs the query; only the tone id decides the answer.
  bool ToneExists(const std::string& trackId, const std::string& variationId,
                  const std::string& toneId) override {
    calls.push_back("tone " + trackId + " " + variationId + " " + toneId);
    return !missingTones.count(toneId);
  }
  // Logs the query; only the block id decides the answer.
  bool BlockExists(const std::string& trackId, const std::string& toneId,
                   const std::string& blockId) override {
    calls.push_back("block " + trackId + " " + toneId + " " + blockId);
    return !missingBlocks.count(blockId);
  }
  // Gives an empty string when no first tone is mapped for the variation.
  std::string FirstToneOfVariation(const std::string&, const std::string& variationId) override {
    auto it = firstTones.find(variationId);
    return it == firstTones.end() ? "" : it->second;
  }
  // A fixed tempo table, for example tempo "4" gives bpm "140". Unknown ids give an empty string.
  std::string BpmOfTempo(const std::string& tempoId) override {
    static const std::map<std::string, std::string> kTempos = {
        {"1", "75"}, {"2", "90"}, {"3", "110"}, {"4", "140"}};
    auto it = kTempos.find(tempoId);
    return it == kTempos.end() ? "" : it->second;
  }
  // Only keys "1" and "2" have names ("D" and "G"); any other key is empty.
  std::string KeyName(const std::string& keyId) override {
    return keyId == "1" ? "D" : keyId == "2" ? "G" : "";
  }

  std::set<std::string> missingVariations, missingTones, missingBlocks;
  std::map<std::string, std::string> firstTones;
  // Existence checks in the order the loader asked them, for tests that compare lookup sequences.
  std::vector<std::string> calls;
};

class RecordingMessages : public song::SongMessages {
 public:
  // Records only the message key, for example "message 1015".
  void ShowErrorMessage(const std::string& key, const std::string&) override {
    shown.push_back("message " + key);
  }
  // Records code, state and extra text, for example "error 1005 5000 sectionname=GENERAL,
  // key=styleid".
  void ShowServiceError(const std::string& extra, int code, int state) override {
    shown.push_back("error " + std::to_string(code) + " " + std::to_string(state) + " " + extra);
  }
  // Returns the default text, so results never depend on a message table.
  std::string LookupMessage(const std::string&, const std::string&, const std::string& defaultText) override {
    return defaultText;
  }
  std::vector<std::string> shown;
};

class FixedSession : public song::SongSession {
 public:
  song::SongSite Site() const override { return site; }
  // Tests set this public site (site code, option, permission flags) before loading.
  song::SongSite site;
};

// Logs each view call as a word, so tests can check the order: open, title, key, fadeout, close.
class RecordingView : public song::SongView {
 public:
  void OpenLoadingDialog() override { events.push_back("open"); }
  void CloseLoadingDialog() override { events.push_back("close"); }
  void ShowTitle(const std::string& title) override { events.push_back("title " + title); }
  void ShowKey(const std::string& keyId, const std::string& keyName) override {
    events.push_back("key " + keyId + " " + keyName);
  }
  void ShowFadeOutBars(const std::string& bars) override { events.push_back("fadeout " + bars); }
  std::vector<std::string> events;
};

class FakeHost : public song::SongFileHost {
 public:
  // `proceed` decides the answer to the save prompt, and the prompt is logged.
  bool AskSaveChanges() override {
    calls.push_back("ask");
    return proceed;
  }
  // Logs the start folder and returns `chosenPath`, which starts empty.
  std::optional<std::string> ChooseSavePath(const std::string& startFolder) override {
    calls.push_back("choose " + startFolder);
    return chosenPath;
  }
  // The last folder is held in memory, starting at "/songs".
  std::string LastSongFolder() override { return lastFolder; }
  void SetLastSongFolder(const std::string& folder) override { lastFolder = folder; }
  void LoadServerSlot(const std::string& slot) override { calls.push_back("slot " + slot); }
  void SetExportMode(const std::string& mode) override { calls.push_back("mode " + mode); }
  void StartNewSong() override { calls.push_back("new"); }

  bool proceed = true;
  std::optional<std::string> chosenPath;
  std::string lastFolder = "/songs";
  std::vector<std::string> calls;
};

class FakeFetcher : public song::UrlFetcher {
 public:
  // Logs every URL and returns the same `body` for each one.
  std::optional<std::string> Fetch(const std::string& url) override {
    fetched.push_back(url);
    return body;
  }
  std::optional<std::string> body;
  std::vector<std::string> fetched;
};

// Everything a loader needs, wired together.
struct LoaderRig {
  FakeContent content;
  song::DocumentSongBuilder builder;
  RecordingView view;
  RecordingMessages messages;
  FixedSession session;
  // Must stay after the five collaborators, because members are built in declaration order and the
  // loader takes them by reference.
  song::SongTextLoader loader{song::SongLoadServices{content, builder, view, messages, session}};

  // Always passes the text-or-protected form. The service check is off unless the test asks for
  // it.
  song::SongLoadStatus Load(song::SongDocument& song, std::string_view text,
                            song::ServiceCheck check = song::ServiceCheck::Off) {
    return loader.LoadSongText(song, text, song::SongDataForm::TextOrProtected, check);
  }
};

// Builders for test songs.
CData_NormalTrack& AddInstrumentTrack(song::SongDocument& song, const std::string& trackId,
                                      const std::string& variationId, const std::string& toneId,
                                      const std::vector<std::string>& blockIds);
CData_NormalTrack& AddEffectTrack(song::SongDocument& song, const std::string& name);
CData_EffectSong& AddEffectItem(CData_NormalTrack& track, const std::string& id, int positionMs, int volume);
CData_GasaTrack& AddGasaTrack(song::SongDocument& song, const std::string& name, const std::string& lyrics);
CData_NormalTrack& AddRecordTrack(song::SongDocument& song, const std::string& name, const std::string& file,
                                  double length, int positionMs);
// Appends `parts` numbered parts after filling the header.
void FillHeader(song::SongDocument& song, int parts);

// Every persisted value of a document, one per line, for comparisons.
std::string DescribeSong(const song::SongDocument& song);

}  // namespace songtest
