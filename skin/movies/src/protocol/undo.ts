// The undo and redo requests. Both answer 1 when a step was taken; the song
// comes back through the same pushes a load makes.
import { invoke, invokeNumber } from "../protocol";

export const undoApp = {
  undo: () => invokeNumber("App_Undo"),
  redo: () => invokeNumber("App_Redo"),
  // Asks the program to push Flash_SetUndoState again.
  refreshState: () => invoke("App_GetUndoState"),
};
