/*
 * Connects one shell-registered view to its command object: requests from the page run through
 * ServeRequest, replies come back through SetReturnValue into a per-request slot, and pushes go to
 * the shell.
 */
#include "control/CWebView.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "bridge/CFlashCall.h"
#include "bridge/CFlashRequest.h"
#include "bridge/CFlashUIBase.h"
#include "control/ViewShell.h"

CWebView::CWebView(control::ViewShell& shell, std::string id) : shell_(shell), id_(std::move(id)) {
  shell_.AttachView(*this);
}

CWebView::~CWebView() { shell_.DetachView(id_); }

void CWebView::LoadMovie(int /*layer*/, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // A read error other than reaching end of file leaves the previous movie in place.
  if (!file.good() && !file.eof()) return;
  LoadMovieText(std::move(bytes).str());
}

void CWebView::LoadMovieText(std::string html) { shell_.SetMovie(id_, std::move(html)); }

bool CWebView::HasMovie() const { return shell_.HasMovie(id_); }

std::optional<std::string> CWebView::CallFunction(const std::string& request) {
  shell_.PushToView(id_, request);
  return std::string();
}

void CWebView::SetReturnValue(const std::string& value) {
  // Writes the innermost request's slot; outside any request the value is dropped.
  if (!replies_.empty()) replies_.back() = value;
}

std::string CWebView::ServeRequest(std::string_view requestText) {
  if (commands_ == nullptr) return {};
  // Pushed before the command runs, so a nested request served from a modal loop inside it stacks
  // its own slot above this one.
  replies_.emplace_back();
  commands_->OnFlashCall(requestText);
  std::string reply = std::move(replies_.back());
  replies_.pop_back();
  return reply;
}

void CWebView::ReportFailedCall(std::string_view requestText) {
  CFlashRequest call;
  if (!ParseInvoke(requestText, call)) return;
  CFlashCall::TraceFailedCall(call.name, requestText);
}

void CWebView::SetCommands(CFlashUIBase* commands) {
  commands_ = commands;
  if (commands_ != nullptr) commands_->SetView(this);
}
