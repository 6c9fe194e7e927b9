/*
 * Receives each request text from a view and decodes it. It then passes the request through the
 * recording gate and the view-kind gate, opens an undo scope for commands that may edit the song,
 * and hands it to the virtual Dispatch chain. The request lock is held from decoding through
 * dispatch; the two paths that show a message release it first. This base's own Dispatch serves
 * only the undo commands registered in the constructor.
 */
#include "bridge/CFlashUIBase.h"

#include <optional>
#include <string>

#include "bridge/CFlashUI_Undo.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

namespace {

constexpr std::string_view kRefusedInMainView =
    "메세지/팝업 Flash가 아닌 메인 Flash는 이 함수를 호출할 수 없습니다.";
constexpr std::string_view kRefusedInPopup = "팝업에서는 해당 함수만 호출할 수 있습니다.( 함수 실행불가)";

void TraceRefusal(std::string_view reason, std::string_view name) {
  if (!bridge::IsTraceOn()) return;
  std::string line = "----------주의!! ";
  line += reason;
  line += ' ';
  line += name;
  line += " 함수를 호출할수 없습니다. ";
  bridge::TraceLine(0, line, bridge::kTraceColourPush, bridge::TraceEmphasis::kEmphasised);
}

}  // namespace

// The undo handlers are bound to *this, which is why the object must not be copied or moved.
CFlashUIBase::CFlashUIBase() { bridge::AddUndoCommands(undoCommands_, *this); }

void CFlashUIBase::OnFlashCall(std::string_view requestText) {
  std::unique_lock<std::recursive_mutex> guard(lock_);

  CFlashRequest request;
  if (!ParseInvoke(requestText, request)) {
    // The message is shown without holding the request lock.
    guard.unlock();
    if (messages_ != nullptr)
      messages_->ShowPlainMessage("MSXML4 Parser Error : " + std::string(requestText),
                                  settings::MessageType::Ok, settings::Delivery::Send);
    return;
  }

  // Only the main view is gated during a recording; popups, and views with no engine, pass
  // straight through.
  if (engine_ != nullptr && !isPopup() && engine_->IsRecording() &&
      !bridge::IsAllowedWhileRecording(request.name)) {
    guard.unlock();
    if (messages_ != nullptr)
      messages_->ShowErrorMessage(settings::msg::kErrorRecordingBusy, settings::Delivery::Send);
    return;
  }

  // A refusal is only traced: no message is shown and the movie receives no value.
  switch (bridge::CheckViewGate(request.name, viewKind_)) {
    case bridge::GateVerdict::kRefusedInMainView:
      TraceRefusal(kRefusedInMainView, request.name);
      return;
    case bridge::GateVerdict::kRefusedInPopup:
      TraceRefusal(kRefusedInPopup, request.name);
      return;
    case bridge::GateVerdict::kRun:
      break;
  }

  // Whatever the command changes in the song becomes one undo step.
  std::optional<engine::SongUndo::EditScope> edit;
  // The scope is created before Dispatch and destroyed when OnFlashCall returns. It therefore
  // spans everything the handler does, and it gets the name and arguments of the request.
  if (core_ != nullptr && engine::SongUndo::MayEdit(request.name)) edit.emplace(core_->Edits(), request.name, request.args);
  (void)Dispatch(request);
}

bool CFlashUIBase::Dispatch(const CFlashRequest& request) {
  if (undoCommands_.Run(request)) return true;
  if (bridge::IsTraceOn()) {
    // Any name containing "Flash_" anywhere is traced in the push colour; every other name is
    // traced in the command colour.
    const bool namesPush = request.name.find("Flash_") != std::string::npos;
    bridge::TraceLine(0, "----------주의!! " + request.name + " 함수는 존제하지 않습니다.",
                      namesPush ? bridge::kTraceColourPush : bridge::kTraceColourCommand,
                      bridge::TraceEmphasis::kEmphasised);
  }
  return false;
}
