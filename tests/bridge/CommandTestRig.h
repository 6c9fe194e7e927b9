// A real core on the no-sound output over the content test fixture, with the
// main view's command object wired to it: requests go in as <invoke> texts
// through OnFlashCall, replies and the object's own pushes are recorded by
// the view, the core's pushes by the rig's pusher, and questions are answered
// by a presenter told what to answer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BridgeTestDoubles.h"
#include "bridge/CFlashUI_Etc.h"
#include "engine/CStatic_Track.h"
#include "engine/EngineTestSupport.h"

namespace bridge_test {

// Answers every question with `answer` and records what was shown.
class AnsweringPresenter : public settings::MessagePresenter {
 public:
  int PresentMessage(settings::MessageType type, std::string text, settings::Delivery) override {
    shown.push_back({type, std::move(text)});
    if (type == settings::MessageType::DailyNotice) return noticeAnswer;
    return type == settings::MessageType::YesNo ? answer : settings::kResultOk;
  }
  int answer = settings::kResultYes;
  int noticeAnswer = settings::kResultOk;  // the daily recording notice
  std::vector<std::pair<settings::MessageType, std::string>> shown;
};

// A table reply as rows of cell texts.
inline std::vector<std::vector<std::string>> TableRows(const std::string& reply) {
  std::vector<std::vector<std::string>> rows;
  static const std::regex kRow(R"(<property id="\d+"><array>(.*?)</array></property>)");
  static const std::regex kCell(R"(<string>(.*?)</string>)");
  for (std::sregex_iterator row(reply.begin(), reply.end(), kRow), end; row != end; ++row) {
    const std::string cells = (*row)[1].str();
    std::vector<std::string> texts;
    for (std::sregex_iterator cell(cells.begin(), cells.end(), kCell); cell != end; ++cell)
      texts.push_back((*cell)[1].str());
    rows.push_back(std::move(texts));
  }
  return rows;
}

class CommandTestRig {
 public:
  // optionLines: the OPTIONS lines of the core's config.ini.
  explicit CommandTestRig(engine::EngineOptions extra = {},
                          const std::string& optionLines = "SoundOutput=nosound\r\n")
      : rig(optionLines) {
    rig.reporter->SetPresenter(&presenter);
    engine::EngineOptions options = std::move(extra);
    options.loop = &rig.loop;
    options.settings = rig.store.get();
    options.messages = rig.reporter.get();
    options.messageTexts = rig.catalog.get();
    options.pusher = &rig.pusher;
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    // Never the user's own registry stand-in (PopupDate).
    if (options.registryPath.empty()) options.registryPath = rig.dir.path() + "/registry.ini";
    core = std::make_unique<engine::CEngineMain>(options);
    core->Initialise();
    commands.SetView(&view);
    commands.SetCore(core.get());
    commands.SetMessages(rig.reporter.get());
  }
  ~CommandTestRig() { rig.reporter->SetPresenter(nullptr); }

  // Runs one request; the reply text, or "<none>" when the command sent none.
  std::string Request(const std::string& name, const std::vector<std::string>& args = {}) {
    std::string xml = "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>";
    for (const std::string& arg : args) xml += "<string>" + arg + "</string>";
    xml += "</arguments></invoke>";
    view.returns.clear();
    commands.OnFlashCall(xml);
    return view.returns.empty() ? "<none>" : view.returns.back();
  }

  // The arguments of the core's pushes of one function, as texts.
  std::vector<std::vector<std::string>> Pushed(const std::string& function) {
    std::vector<std::vector<std::string>> all;
    for (const auto& push : rig.pusher.Named(function)) {
      std::vector<std::string> texts;
      for (const auto& argument : push.arguments)
        texts.push_back(std::holds_alternative<int>(argument) ? std::to_string(std::get<int>(argument))
                                                              : std::get<std::string>(argument));
      all.push_back(std::move(texts));
    }
    return all;
  }
  // The piano and bass tracks the song tests share, over four parts (C, C,
  // G, C): piano blocks 1, 3, off, 3 and bass 1, 2, 52, 3. False when the
  // core refuses either or gives them other places than 0 and 1.
  bool AddPianoAndBass() {
    engine::TrackRequest piano;
    piano.trackId = "1";
    piano.variationId = "101";
    piano.toneId = "1011";
    piano.blockIds = {"10001", "10003", "0", "10003"};
    engine::TrackRequest bass;
    bass.trackId = "2";
    bass.variationId = "201";
    bass.toneId = "2011";
    bass.blockIds = {"20001", "20002", "20052", "20003"};
    return core->Timeline().AddTrack(piano) == 0 && core->Timeline().AddTrack(bass) == 1;
  }

  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : presenter.shown) texts.push_back(shown.second);
    return texts;
  }

  engine::testing::EngineRig rig;
  AnsweringPresenter presenter;
  std::unique_ptr<engine::CEngineMain> core;
  RecordingView view;
  CFlashUI_Etc commands;
};

}  // namespace bridge_test
