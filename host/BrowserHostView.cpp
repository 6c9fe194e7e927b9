#include "host/BrowserHostView.h"

#include "platform/Process.h"

namespace host {

void BrowserHostView::ShowPage(const std::string& url) {
  // The address opens the session once; printed first, so a user whose
  // browser does not come up can paste it.
  std::fprintf(out_, "RiffBox: %s\n", url.c_str());
  std::fflush(out_);
  shown_ = true;
  if (mode_ != Mode::kOpenBrowser) return;
  std::string error;
  if (!platform::StartProcess({"xdg-open", url}, &error)) {
    std::fprintf(stderr, "RiffBox: no browser could be opened (%s); open the address above yourself.\n",
                 error.c_str());
  }
}

void BrowserHostView::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "RiffBox: %s\n", text.c_str());
}

}  // namespace host
