// One outgoing UI call (a Flash_* function of the movie), built, sent and
// dropped within one push. UI thread only.
//
// Request text sent to the view:
//   <invoke name="NAME" returntype="String"><arguments>FRAGMENTS</arguments></invoke>
// with one fragment per argument, in order: <string>TEXT</string> or
// <number>N</number>. Every text, the name included, is XML-escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/CFlashObjectSkeleton.h"

class CFlashCall {
 public:
  // `view` is not owned and may be null (the call is then not made).
  CFlashCall(CFlashObjectSkeleton* view, std::string name);
  CFlashCall(const CFlashCall&) = delete;
  CFlashCall& operator=(const CFlashCall&) = delete;

  CFlashCall& AddString(std::string_view text);
  CFlashCall& AddNumber(int number);

  // Sends the call and decodes the movie's answer into the results: empty
  // when there is no view or no name, when the view reports an error (logged,
  // see below) or when the movie answered nothing or "<undefined/>".
  const std::vector<std::string>& Invoke();

  const std::string& name() const { return name_; }

  // The trace line for a call that the view reports as unsupported or
  // failed (the movie does not expose the function, or it threw); views that
  // learn of the failure later report it here themselves. Flash_CPUUsage,
  // pushed every second, is never logged.
  static void TraceFailedCall(std::string_view name, std::string_view requestText);

 private:
  std::string BuildRequest() const;

  CFlashObjectSkeleton* view_;
  std::string name_;
  std::string fragments_;
  std::vector<std::string> results_;
};
