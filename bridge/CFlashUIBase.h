// The root of every view's command object. A UI request arrives through
// OnFlashCall, passes the gates, and is handed to Dispatch, which each
// command family overrides (single inheritance):
//
//   CFlashUIBase <- CFlashUI_Login <- CFlashUI_TransportBar <- CFlashUI_StyleLoad
//     <- CFlashUI_UserLoadSave <- CFlashUI_BasicInfo <- CFlashUI_Part <- CFlashUI_Track
//     <- CFlashUI_VolumeMuteSolo <- CFlashUI_Block <- CFlashUI_Option <- CFlashUI_Export
//     <- CFlashUI_Etc
//
// so a name is searched from CFlashUI_Etc down to CFlashUI_Login. Every view
// (main view, login dialog, message and song popups) owns one CFlashUI_Etc.
// UI thread only; the owner wires view, engine and kind after creating its
// view and before loading its movie.
#pragma once

#include <mutex>
#include <string_view>

#include "bridge/CFlashObjectSkeleton.h"
#include "bridge/CFlashRequest.h"
#include "bridge/EngineAccess.h"
#include "bridge/FlashCommandTable.h"
#include "bridge/RequestGate.h"

namespace settings {
class MessageReporter;
}
namespace engine {
class CEngineMain;
}

class CFlashUIBase {
 public:
  CFlashUIBase();
  virtual ~CFlashUIBase() = default;
  // Handlers capture `this`: the object stays where it was built.
  CFlashUIBase(const CFlashUIBase&) = delete;
  CFlashUIBase& operator=(const CFlashUIBase&) = delete;

  // Not owned; any may be null (no view: replies are dropped; no engine:
  // no recording gate; no messages: nothing is shown to the user).
  void SetView(CFlashObjectSkeleton* view) { view_ = view; }
  void SetEngine(bridge::EngineAccess* engine) { engine_ = engine; }
  void SetMessages(const settings::MessageReporter* messages) { messages_ = messages; }
  void SetViewKind(bridge::ViewKind kind) { viewKind_ = kind; }
  // The application core the command families act on (not owned; null in a
  // view without a core: commands that need it do nothing).
  void SetCore(engine::CEngineMain* core) { core_ = core; }

  CFlashObjectSkeleton* view() const { return view_; }
  bridge::EngineAccess* engine() const { return engine_; }
  const settings::MessageReporter* messages() const { return messages_; }
  bridge::ViewKind viewKind() const { return viewKind_; }
  engine::CEngineMain* core() const { return core_; }
  bool isPopup() const { return viewKind_ != bridge::ViewKind::kMain; }

  // Entry point for one request text from the view. Decoding failures show
  // "MSXML4 Parser Error : <text>"; refused requests are logged (or, during
  // a recording, answered with the recording message); unknown names are
  // logged. In all those cases the movie receives no value.
  void OnFlashCall(std::string_view requestText);

  // True when a family recognised and ran the command. Reached here only by
  // names no family knows: the undo commands (CFlashUI_Undo) are served
  // here, every other name is traced as unknown.
  virtual bool Dispatch(const CFlashRequest& request);

 protected:
  // Serialises requests on this object. Recursive: a handler waiting in a
  // nested modal loop does not block the requests that loop serves.
  std::recursive_mutex& requestLock() { return lock_; }

 private:
  std::recursive_mutex lock_;
  bridge::FlashCommandTable undoCommands_;
  CFlashObjectSkeleton* view_ = nullptr;
  bridge::EngineAccess* engine_ = nullptr;
  engine::CEngineMain* core_ = nullptr;
  const settings::MessageReporter* messages_ = nullptr;
  bridge::ViewKind viewKind_ = bridge::ViewKind::kMain;
};
