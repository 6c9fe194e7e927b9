/*
 * Posts the report texts and an optional file as a form to the configured address, and on failure
 * shows the server's reply in a zenity error box or on stderr.
 */
#include "utilz/PebbleUtilz.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "services/GenericHTTPClient.h"

namespace {

constexpr char kDefaultBugReportUrl[] = "http://127.0.0.1:8080/bugreport.php";
constexpr char kErrorTitle[] = "업로드 오류";

// Null becomes empty, so every text field is always sent.
std::string Text(const char* text) { return text ? text : ""; }

std::string BugReportUrl() {
  const platform::IniFile profile(
      platform::JoinPath(platform::JoinPath(platform::ConfigFolder(), "PebbleUtilz"), "profile.ini"));
  // Read anew on every report from the shared profile store; an absent key gives the built-in
  // default.
  return profile.GetString("PebbleUtilz", "BugReportUrl", kDefaultBugReportUrl);
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

void ShowUploadError(const std::string& answer) {
  if (HasDisplay()) {
    std::string error;
    // When zenity starts, the box replaces the stderr line; if it cannot start, the text still
    // goes to stderr.
    if (platform::StartProcess({"zenity", "--error", "--title=" + std::string(kErrorTitle), "--no-markup",
                                "--text=" + answer},
                               &error))
      return;
  }
  std::fprintf(stderr, "%s: %s\n", kErrorTitle, answer.c_str());
}

}  // namespace

void SendBugReport(const char* name, const char* email, const char* subject, const char* description,
                   const char* dumpFile) {
  services::GenericHTTPClient client;
  client.SetUserAgent("PebbleUtilz/1.0");
  client.AddTextField("Y", "write");
  client.AddTextField(Text(name), "name");
  client.AddTextField(Text(email), "email");
  client.AddTextField(Text(subject), "subject");
  client.AddTextField(Text(description), "descript");
  // The file field is added only for a non-empty path, tested on the null-safe copy.
  if (!Text(dumpFile).empty()) client.AddFileField(dumpFile, "DUMP_IMGFILE");
  if (!client.Post(BugReportUrl())) {
    ShowUploadError(client.Reply().empty() ? "no answer from the server" : client.Reply());
  }
}
