// What the launcher's dialog asks of the window that shows the control: a
// desktop window, a browser tab, or nothing (--no-window). Every member is
// called on the UI thread (the control's loop); an implementation hands the
// work to its own toolkit's thread.
#pragma once

#include <string>

namespace host {

class HostWindowView {
 public:
  virtual ~HostWindowView() = default;
  virtual void SetTitle(const std::string& title) = 0;
  // The window's outer size (from the skin's main-window shape).
  virtual void Resize(int width, int height) = 0;
  // Shows the control's shell page (its one-time address).
  virtual void ShowPage(const std::string& url) = 0;
  // Shows the window normally, brings it to the front and activates it.
  virtual void BringToFront() = 0;
  virtual bool Visible() const = 0;
  // One sentence for the user (a failure the launcher reports itself).
  virtual void ShowMessage(const std::string& text) = 0;
  // The program is ending: the window goes away.
  virtual void Close() = 0;
};

}  // namespace host
