// What undo and redo would do now, as the program pushes it:
// Flash_SetUndoState(undoCommand, undoSubject, redoCommand, redoSubject),
// an empty command meaning there is nothing to take back (put back).
import { batch, signal } from "@preact/signals";

import { register } from "../protocol";

export interface UndoStep {
  command: string;
  subject: string;
}

export const undoStep = signal<UndoStep | null>(null);
export const redoStep = signal<UndoStep | null>(null);

const stepOf = (command: string, subject: string): UndoStep | null => (command === "" ? null : { command, subject });

export function registerUndoPushes(): void {
  register("Flash_SetUndoState", (undoCommand = "", undoSubject = "", redoCommand = "", redoSubject = "") => {
    batch(() => {
      undoStep.value = stepOf(undoCommand, undoSubject);
      redoStep.value = stepOf(redoCommand, redoSubject);
    });
  });
}
