// The control side of the browser tests and the UI round-trip benchmark: the
// UI thread's loop, the view shell with the built movies, the main view with
// its command object and the message facility. It prints its one-time URL
// ("url <url>", then "ready") and takes commands on standard input, one per
// line, answering on standard output:
//   message <type> <text>   the modal message; prints "result <n>" when answered
//   post-message <type> <text>  the same, queued like a worker's message
//   push <Flash_Name> [args...] a push to the main view (\xHH in an argument: that byte)
//   loading <position>      shows the loading dialog at that position
//   loading-close           closes it
//   quit                    ends the program (so does the end of input)
//
//   popup-new               opens the new-song popup (with --song-core)
//   song                    prints the core's song: "song parts=<n> codes=... blocks=... title=..."
//   tracks                  prints "tracks <id>:<variation>:<tone>:<fx>:<mute><solo>;..."
//   song-text               prints "songtext <the song text, lines joined with |>"
//   mixer                   prints the core's mixer and options: "mixer volume=<n> user=<n> ..."
//
//   view_test_host <built movies folder> [site code] [--song-core]
//
// --song-core gives the main view a real core over the content test fixture
// (see SongCoreHost.h).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"
#include "bridge/WindowMessages.h"
#include "control/ActiveWindowStack.h"
#include "control/CLoadingDlg.h"
#include "control/CWebView.h"
#include "control/DialogSkin.h"
#include "control/MessageDialogPresenter.h"
#include "control/SkinMovies.h"
#include "control/ViewShell.h"
#include "platform/EventLoop.h"
#include "SongCoreHost.h"
#include "StdinCommands.h"

namespace {

constexpr int kBenchRows = 100;

// The main view's commands: the real families plus a table the benchmark
// asks for (the size of a long catalogue list).
class HostCommands : public CFlashUI_Etc {
 public:
  HostCommands() {
    commands_.Add("App_GetBenchTable", [this](const CFlashRequest& request) {
      CFlashReply reply(view());
      for (int row = 0; row < kBenchRows; ++row)
        reply.AddRow({std::to_string(row), "Tone name " + std::to_string(row), "0x20a0ff", request.Text(0)});
      reply.ReturnTable();
    });
  }
};

void Say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test reads line by line
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// "\xHH" in a command's argument stands for that byte (control characters
// cannot travel in a whitespace-separated line otherwise).
std::string DecodeEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: view_test_host <built movies folder> [site code]\n";
    return 2;
  }
  const std::string movies = argv[1];
  const std::string site = argc > 2 && std::string(argv[2]).rfind("--", 0) != 0 ? argv[2] : "QLN";
  bool songCore = false;
  for (int i = 2; i < argc; ++i) songCore = songCore || std::string(argv[i]) == "--song-core";

  platform::EventLoop loop;
  control::ViewShell shell(loop);
  const std::string shellPage = ReadFile(movies + "/shell.html");
  if (shellPage.empty()) {
    std::cerr << "no shell page in " << movies << "\n";
    return 1;
  }
  shell.SetShellPage(shellPage);
  control::MovieFolderSkin skin(movies);
  control::ActiveWindowStack windows(loop);
  bridge::SetWindowMessages(&windows);
  const control::DialogHost host{loop, shell, windows, skin, nullptr, nullptr, nullptr};
  control::MessageDialogPresenter presenter(host);

  HostCommands mainCommands;
  CWebView mainView(shell, shell.NewViewId("main"));
  mainView.SetCommands(&mainCommands);
  if (!skin.LoadMovie(mainView, control::kMovieMain)) {
    std::cerr << "no main movie in " << movies << "\n";
    return 1;
  }
  shell.ShowMainFrame(mainView.id());
  std::unique_ptr<CLoadingDlg> loading;
  std::unique_ptr<SongCoreHost> songs;
  if (songCore) {
    songs = std::make_unique<SongCoreHost>(host, presenter, mainCommands, mainView);
    if (!songs->ok()) {
      std::cerr << "the song core did not start: " << songs->error() << "\n";
      return 1;
    }
  }

  if (!shell.Start()) {
    std::cerr << "the view server did not start\n";
    return 1;
  }

  const auto run = [&](const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "message" || command == "post-message") {
      int type = 1;
      in >> type;
      std::string text;
      std::getline(in >> std::ws, text);
      const auto delivery = command == "message" ? settings::Delivery::Send : settings::Delivery::Post;
      const int result = presenter.PresentMessage(static_cast<settings::MessageType>(type), text, delivery);
      if (delivery == settings::Delivery::Send) Say("result " + std::to_string(result));
    } else if (command == "push") {
      std::string name, arg;
      in >> name;
      CFlashCall call(&mainView, name);
      while (in >> arg) call.AddString(DecodeEscapes(arg));
      call.Invoke();
      Say("pushed " + name);
    } else if (command == "loading") {
      int position = 0;
      in >> position;
      if (!loading) loading = std::make_unique<CLoadingDlg>(host, site);
      if (!loading->IsOpen() && !loading->Show()) Say("loading failed");
      loading->SetPos(position);
      Say("loading " + std::to_string(loading->position()));
    } else if (command == "loading-close") {
      if (loading) loading->Close();
      Say("loading closed");
    } else if (command == "popup-new" && songs) {
      Say(songs->OpenNewSongPopup() ? "popup opened" : "popup failed");
    } else if (command == "song" && songs) {
      Say("song " + songs->Describe());
    } else if (command == "tracks" && songs) {
      Say("tracks " + songs->DescribeTracks());
    } else if (command == "song-text" && songs) {
      Say("songtext " + songs->SongText());
    } else if (command == "mixer" && songs) {
      Say("mixer " + songs->DescribeMixer());
    } else if (command == "snap" && songs) {
      int steps = 0;
      in >> steps;
      songs->SetEffectTrackSnap(steps);
      Say("snap " + std::to_string(steps));
    } else if (command == "quit") {
      loop.Quit();
    } else if (!command.empty()) {
      Say("unknown " + command);
    }
  };

  const StdinCommands commands(loop, run);

  Say("url " + shell.OneTimeUrl());
  Say("ready");
  loop.Run();
  songs.reset();
  loading.reset();
  shell.Stop();
  bridge::SetWindowMessages(nullptr);
  return 0;
}
