// The launcher's start before its window opens: partner install switch,
// self-update, edition, single instance, pending updates, prerequisites and
// the record of the command line. What it decides is returned, not shown:
// the program shows the sentence in its window or on the terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/CPCommandLineInfo.h"
#include "host/CRiffBoxUIDlg.h"
#include "host/ControlLibrary.h"
#include "host/SingleInstance.h"

namespace host {

struct AppStart {
  enum class Next {
    kRunDialog,  // create the window and the control
    kEnd,        // end now with exitCode (and message, when there is one)
  };
  Next next = Next::kEnd;
  int exitCode = 0;
  std::string message;  // one sentence per problem, '\n' between them
};

class CRiffBoxUIApp {
 public:
  // runtimeFolder: where the single-instance lock and socket live.
  CRiffBoxUIApp(HostFolders folders, std::string runtimeFolder);

  AppStart InitInstance(const std::vector<std::string>& arguments);

  const HostFolders& Folders() const { return folders_; }
  const CPCommandLineInfo& CommandLine() const { return commandLine_; }
  // Language number read at start (config.ini, GENERAL/language).
  long long Language() const { return language_; }
  SingleInstance& Instance() { return instance_; }
  ControlLibrary& Library() { return library_; }

 private:
  AppStart CheckPrerequisites();

  HostFolders folders_;
  std::string runtimeFolder_;
  CPCommandLineInfo commandLine_;
  long long language_ = 0;
  SingleInstance instance_;
  ControlLibrary library_;
};

// A later start's hand-over to the running launcher of the same edition:
// the load request goes through "dlatl.tmp" in `tempFolder` with message
// 2024 (a song, slot or export; the first non-empty of the file name,
// "LOADSLOT:" and "EXPORTSLOT:") or 2025 ("TRLOAD:").
SingleInstance::Handover HandOverToRunning(const std::string& runtimeFolder, const std::string& tempFolder,
                                           const std::string& programFolder, const CPCommandLineInfo& commandLine);

}  // namespace host
