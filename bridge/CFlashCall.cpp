/*
 * Builds one outgoing movie call and sends it through the view's CallFunction. Arguments are
 * appended as escaped fragments in the order of the Add calls and are wrapped with the name only
 * when Invoke builds the request. The answer is decoded by ParseAnswer into results_, which every
 * Invoke clears and refills.
 */
#include "bridge/CFlashCall.h"

#include <utility>

#include "bridge/CFlashRequest.h"
#include "bridge/FlashTrace.h"
#include "bridge/XmlEscape.h"

CFlashCall::CFlashCall(CFlashObjectSkeleton* view, std::string name) : view_(view), name_(std::move(name)) {}

// Returns *this so that arguments chain straight into Invoke, as in CFlashCall(view,
// "Flash_MenuSettingSave").AddString(menu).Invoke().
CFlashCall& CFlashCall::AddString(std::string_view text) {
  fragments_ += "<string>";
  bridge::AppendEscapedXml(fragments_, text);
  fragments_ += "</string>";
  return *this;
}

CFlashCall& CFlashCall::AddNumber(int number) {
  fragments_ += "<number>";
  fragments_ += std::to_string(number);
  fragments_ += "</number>";
  return *this;
}

std::string CFlashCall::BuildRequest() const {
  std::string request = "<invoke name=\"";
  bridge::AppendEscapedXml(request, name_);
  request += "\" returntype=\"String\"><arguments>";
  request += fragments_;
  request += "</arguments></invoke>";
  return request;
}

// Clearing first means that a call with no view, no name or a failed answer never hands back the
// results of an earlier Invoke. The returned reference stays valid until the next Invoke or until
// the object is destroyed.
const std::vector<std::string>& CFlashCall::Invoke() {
  results_.clear();
  if (view_ == nullptr || name_.empty()) return results_;
  const std::string request = BuildRequest();
  const std::optional<std::string> answer = view_->CallFunction(request);
  if (!answer) {
    TraceFailedCall(name_, request);
    return results_;
  }
  // An empty or "<undefined/>" answer simply yields no results.
  (void)ParseAnswer(*answer, results_);
  return results_;
}

void CFlashCall::TraceFailedCall(std::string_view name, std::string_view requestText) {
  if (name == "Flash_CPUUsage" || !bridge::IsTraceOn()) return;
  std::string line = "플래쉬에서 지원안함(구현/노출필요) 또는 플래쉬 함수내부 오류 : ";
  line += requestText;
  bridge::TraceLine(1, line, bridge::kTraceColourDetail);
}
