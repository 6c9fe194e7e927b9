// What the song text reader and writer tell the user interface while they
// run. Every operation has a do-nothing default, so a caller without a UI
// (tools, tests, export) passes a plain SongView.
#pragma once

#include <string>

namespace song {

class SongView {
 public:
  virtual ~SongView() = default;

  virtual void OpenLoadingDialog() {}
  virtual void SetLoadingProgress(int /*percent*/) {}
  virtual void CloseLoadingDialog() {}
  virtual void SetWaitCursor(bool /*on*/) {}

  virtual void ShowTitle(const std::string& /*title*/) {}
  virtual void ShowMasterVolume(int /*volume*/) {}
  virtual void ShowKey(const std::string& /*keyId*/, const std::string& /*keyName*/) {}
  virtual void ShowFadeOutBars(const std::string& /*bars*/) {}
};

}  // namespace song
