// A UI view shown in the browser: one movie page and its two channels.
// - A UI request from the page (POST /view/<id>/invoke) runs the view's
//   command object on the UI thread; what the command sends through
//   SetReturnValue is the response body.
// - A UI call (CallFunction) goes to the page as a server-sent event and
//   returns at once with an empty answer: no push uses the movie's answer.
//   A push the page cannot run comes back through /callresult and is logged
//   as a failed call.
// - LoadMovie reads the movie into memory, so the file may go at once.
// UI thread only (CallFunction from any thread is safe, but pushes belong to
// the UI thread by design).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/CFlashObjectSkeleton.h"

class CFlashUIBase;

namespace control {
class ViewShell;
}

class CWebView : public CFlashObjectSkeleton {
 public:
  // Registers the view with the shell under `id` (see ViewShell::NewViewId).
  CWebView(control::ViewShell& shell, std::string id);
  ~CWebView() override;
  CWebView(const CWebView&) = delete;
  CWebView& operator=(const CWebView&) = delete;

  // The command object that serves this view's requests (not owned); its
  // view becomes this one.
  void SetCommands(CFlashUIBase* commands);
  const std::string& id() const { return id_; }

  void LoadMovie(int layer, const std::string& path) override;
  std::optional<std::string> CallFunction(const std::string& request) override;
  void SetReturnValue(const std::string& value) override;

  // False when the last LoadMovie could not read its file.
  bool HasMovie() const;
  void LoadMovieText(std::string html);

  // Runs one request text through the command object and returns the reply
  // (empty when the command answered nothing).
  std::string ServeRequest(std::string_view requestText);
  // The page could not run this pushed <invoke>: log it like a failed call.
  void ReportFailedCall(std::string_view requestText);

 private:
  control::ViewShell& shell_;
  std::string id_;
  CFlashUIBase* commands_ = nullptr;
  // One slot per request being served; a request served inside a nested
  // modal loop gets its own, so replies never cross.
  std::vector<std::string> replies_;
};
