/*
 * Adds the undo commands to a command table as closures over a CFlashUIBase. Undo and redo share
 * Step, which acts on the core's edit history and replies 1 or 0, while the state query pushes
 * instead of replying.
 */
#include "bridge/CFlashUI_Undo.h"

#include "bridge/CFlashReply.h"
#include "bridge/CFlashUIBase.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"

namespace bridge {
namespace {

enum class Direction { kUndo, kRedo };

void Step(CFlashUIBase& ui, Direction direction) {
  TraceHandlerName(direction == Direction::kUndo ? "CFlashUI_Undo::App_Undo" : "CFlashUI_Undo::App_Redo");
  bool done = false;
  if (engine::CEngineMain* core = ui.core(); core != nullptr)
    done = direction == Direction::kUndo ? core->Edits().Undo() : core->Edits().Redo();
  CFlashReply(ui.view()).ReturnNumber(done ? 1 : 0, ReplyLogging::kLogged);
}

}  // namespace

// The closures keep `ui` by reference, so `ui` must outlive the table. Without a core, undo and
// redo reply 0 and the state query does nothing.
void AddUndoCommands(FlashCommandTable& commands_, CFlashUIBase& ui) {
  commands_.Add("App_Undo", [&ui](const CFlashRequest&) { Step(ui, Direction::kUndo); });
  commands_.Add("App_Redo", [&ui](const CFlashRequest&) { Step(ui, Direction::kRedo); });
  commands_.Add("App_GetUndoState", [&ui](const CFlashRequest&) {
    TraceHandlerName("CFlashUI_Undo::App_GetUndoState");
    if (ui.core() != nullptr) ui.core()->Edits().PushState();
  });
}

}  // namespace bridge
