// Undo and redo of song edits from the main movie. Every other command runs
// inside the core's edit scope (CFlashUIBase::OnFlashCall), which is what
// makes its edit a step; these move through the steps.
//
//   App_Undo / App_Redo  -> <number>1</number> when a step was taken back
//                           (put back), else 0; the views learn the new song
//                           from the load's pushes and the new state from
//                           Flash_SetUndoState.
//   App_GetUndoState     -> no value; pushes Flash_SetUndoState (a movie that
//                           opens after the last change asks for it).
#pragma once

#include "bridge/FlashCommandTable.h"

class CFlashUIBase;

namespace bridge {

// Adds the commands above, acting on `ui`'s core and answering to its view.
void AddUndoCommands(FlashCommandTable& commands_, CFlashUIBase& ui);

}  // namespace bridge
