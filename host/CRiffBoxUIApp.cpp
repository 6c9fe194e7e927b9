/*
 * Runs the launcher's start in a fixed order and returns the result as an AppStart instead of
 * showing it. The install switch ends the start at once; otherwise the launcher update, the
 * edition check, the instance lock (or a hand-over to the running instance), the language read,
 * the pending updates and the prerequisite checks follow. HandOverToRunning builds the request
 * that a later start passes to the running window, addressed by the edition's window title.
 */
#include "host/CRiffBoxUIApp.h"

#include <filesystem>

#include "host/HandoverFiles.h"
#include "host/HostEdition.h"
#include "host/PendingUpdates.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Process.h"

namespace host {
namespace {

AppStart End(int exitCode, std::string message = "") {
  AppStart start;
  start.next = AppStart::Next::kEnd;
  start.exitCode = exitCode;
  start.message = std::move(message);
  return start;
}

}  // namespace

// runtimeFolder_ is declared before instance_, so it copies the argument before instance_ moves
// it.
CRiffBoxUIApp::CRiffBoxUIApp(HostFolders folders, std::string runtimeFolder)
    : folders_(std::move(folders)), runtimeFolder_(runtimeFolder), instance_(std::move(runtimeFolder)) {}

AppStart CRiffBoxUIApp::InitInstance(const std::vector<std::string>& arguments) {
  commandLine_.Parse(arguments);

  // This is a substring test on the joined line, so the switch also fires inside a longer
  // argument, and this start ends without taking the lock.
  if (commandLine_.FullCommandLine().find("/installSORA") != std::string::npos) {
    // The portal's start page is configuration, not a built-in address.
    const std::string page = platform::IniFile(platform::JoinPath(folders_.program, "config.ini"))
                                 .GetString("GENERAL", "SoraStartPage", "");
    if (page.empty()) return End(1, "No start page of the partner portal is configured (GENERAL/SoraStartPage in config.ini).");
    std::string error;
    if (!platform::StartProcess({"xdg-open", page}, &error)) return End(1, "The browser could not be opened: " + error + ".");
    return End(0);
  }

  InstallLauncherUpdate(folders_.program);

  const FolderEdition folder = EditionOfFolder(folders_.program);
  if (PartnerFolderWithoutService(folder, commandLine_)) return End(0);

  if (runtimeFolder_.empty()) {
    return End(1, "RiffBox found no private runtime folder ($XDG_RUNTIME_DIR is unset and " +
                      platform::TempFolder() + " is not usable).");
  }
  std::string lockError;
  // A failed Acquire with no error text means another instance holds the lock. With error text it
  // is a real failure, and the start ends with code 1.
  if (!instance_.Acquire(&lockError)) {
    if (!lockError.empty()) return End(1, "RiffBox could not take its instance lock: " + lockError + ".");
    // Both hand-over outcomes end with code 0; only the sentence differs.
    if (HandOverToRunning(runtimeFolder_, folders_.temp, folders_.program, commandLine_) ==
        SingleInstance::Handover::kDelivered) {
      return End(0, "RiffBox is already running; the request was handed to its window.");
    }
    return End(0, "RiffBox is already running (its window did not answer).");
  }

  language_ = platform::IniFile(platform::JoinPath(folders_.program, "config.ini")).GetInt("GENERAL", "language", 0);
  StopRunningUpdater(folders_.program);
  std::string updateErrors;
  // Update errors are collected and do not end the start.
  for (const std::string& e : InstallPendingUpdates(folders_.program).errors) {
    updateErrors += (updateErrors.empty() ? "" : "\n") + e;
  }

  // A failed update leaves the old files in place; the program still runs.
  AppStart start = CheckPrerequisites();
  // Update errors come first: "A" and a prerequisite message "B" give "A\nB". A kRunDialog start
  // keeps them in its message.
  if (!updateErrors.empty()) start.message = updateErrors + (start.message.empty() ? "" : "\n" + start.message);
  // An ending start returns before the command line is recorded. Otherwise the line is written
  // with a byte order mark, and a failed write is ignored.
  if (start.next == AppStart::Next::kEnd) return start;
  (void)WriteUtf16File(platform::JoinPath(folders_.temp, kLastCommandLineFileName), commandLine_.FullCommandLine(),
                       ByteOrderMark::kWith);
  return start;
}

// Every problem is collected before deciding, so one message names everything that is missing.
AppStart CRiffBoxUIApp::CheckPrerequisites() {
  std::vector<std::string> missing;
  std::string error;
  if (!library_.Load(folders_.program, &error)) missing.push_back(error);

  // The edition rules are applied to a copy, so commandLine_ stays as given.
  CPCommandLineInfo edition = commandLine_;
  ApplyEditionRules(EditionOfFolder(folders_.program), edition);
  // With a service site of QLN, the skin is QLN.rbs beside the program.
  const std::string skin = edition.Value(CommandLineKey::kServiceSite) + ".rbs";
  if (!platform::FileExists(platform::JoinPath(folders_.program, skin))) {
    missing.push_back("The skin package " + skin + " is missing from " + folders_.program +
                      "; reinstall RiffBox or run `make run`.");
  }
  if (!platform::FileExists(platform::JoinPath(folders_.program, "pattern.dat"))) {
    missing.push_back("The content database pattern.dat is missing from " + folders_.program +
                      "; run `make run`, or build a pack with `riffbox-contentgen --out DIR` and put its "
                      "pattern.dat and event.dat there.");
  }
  if (missing.empty()) {
    AppStart start;
    start.next = AppStart::Next::kRunDialog;
    return start;
  }
  std::string message;
  for (const std::string& m : missing) message += (message.empty() ? "" : "\n") + m;
  return End(1, message);
}

SingleInstance::Handover HandOverToRunning(const std::string& runtimeFolder, const std::string& tempFolder,
                                           const std::string& programFolder, const CPCommandLineInfo& commandLine) {
  CPCommandLineInfo edition = commandLine;
  ApplyEditionRules(EditionOfFolder(programFolder), edition);
  const std::string title = WindowTitleOf(edition.Value(CommandLineKey::kServiceSite));

  // A non-empty TRLOAD: wins and is sent with 2025; the file name and the slots are then ignored.
  const std::string& trackLoad = commandLine.Value(CommandLineKey::kTrackLoad);
  uint32_t message = kTrackLoadMessage;
  std::string text = trackLoad;
  if (trackLoad.empty()) {
    message = kLoadRequestMessage;
    // The running launcher has another working folder: a song file named
    // relative to ours is handed over by its absolute path.
    std::error_code ec;
    // Only an existing file is made absolute. absolute() with an error code does not throw, and on
    // failure it yields an empty path.
    const std::string file = commandLine.FileName().empty() || !platform::FileExists(commandLine.FileName())
                                 ? commandLine.FileName()
                                 : std::filesystem::absolute(commandLine.FileName(), ec).string();
    // The first non-empty of the file, the load slot and the export slot is used. When all are
    // empty, empty text is handed over.
    for (const std::string* candidate :
         {&file, &commandLine.Value(CommandLineKey::kLoadSlot), &commandLine.Value(CommandLineKey::kExportSlot)}) {
      if (!candidate->empty()) {
        text = *candidate;
        break;
      }
    }
  }
  const std::string handover = platform::JoinPath(tempFolder, kHandoverFileName);
  // The callback captures locals by reference, so it must not run after HandOver returns.
  return SingleInstance::HandOver(runtimeFolder, title, message,
                                  [&] { (void)WriteUtf16File(handover, text, ByteOrderMark::kWithout); });
}

}  // namespace host
