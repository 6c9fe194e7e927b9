// Undo and redo buttons named by the step they would take, and the keys:
// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on a Mac keyboard). In a
// text field the keys stay the field's own.
import { useEffect } from "preact/hooks";

import { undoTexts } from "../../i18n/undoTexts";
import { undoApp } from "../../protocol/undo";
import { redoStep, undoStep } from "../../store/undo";
import { open } from "../ui";

const textEditing = "input, textarea, select, [contenteditable]";

function step(direction: "undo" | "redo"): void {
  if ((direction === "undo" ? undoStep : redoStep).value === null) return;
  // A chooser names a part or cell of the song being replaced.
  open.value = null;
  void (direction === "undo" ? undoApp.undo() : undoApp.redo());
}

function onDocumentKey(e: KeyboardEvent): void {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.defaultPrevented) return;
  if (e.target instanceof Element && e.target.closest(textEditing)) return;
  const key = e.key.toLowerCase();
  if (key === "z") {
    e.preventDefault();
    step(e.shiftKey ? "redo" : "undo");
  } else if (key === "y" && !e.shiftKey) {
    e.preventDefault();
    step("redo");
  }
}

const icon = (path: string) => (
  <svg aria-hidden="true" viewBox="0 0 24 24" width="20" height="20" fill="currentColor"><path d={path} /></svg>
);
const icons = {
  undo: icon("M12.5 8c-2.6 0-5 1-6.9 2.6L2 7v9h9l-3.6-3.6c1.4-1.2 3.2-1.9 5.1-1.9 3.5 0 6.5 2.3 7.6 5.5l2.4-.8C21 11.1 17.1 8 12.5 8z"),
  redo: icon("M18.4 10.6C16.6 9 14.1 8 11.5 8 6.9 8 3 11.1 1.6 15.2l2.4.8c1-3.2 4-5.5 7.5-5.5 2 0 3.7.7 5.1 1.9L13 16h9V7z"),
};

export function UndoButtons() {
  useEffect(() => {
    document.addEventListener("keydown", onDocumentKey);
    // The state may have been pushed before this movie listened.
    void undoApp.refreshState().catch(() => undefined);
    return () => document.removeEventListener("keydown", onDocumentKey);
  }, []);
  const undo = undoStep.value;
  const redo = redoStep.value;
  const undoLabel = undo ? undoTexts.undoStep(undo) : undoTexts.undo;
  const redoLabel = redo ? undoTexts.redoStep(redo) : undoTexts.redo;
  return (
    <div class="undo-bar" role="group" aria-label={undoTexts.history}>
      <button type="button" class="transport-button" aria-label={undoLabel} title={undoLabel} disabled={!undo}
        aria-keyshortcuts="Control+Z" onClick={() => step("undo")}>
        {icons.undo}
      </button>
      <button type="button" class="transport-button" aria-label={redoLabel} title={redoLabel} disabled={!redo}
        aria-keyshortcuts="Control+Shift+Z Control+Y" onClick={() => step("redo")}>
        {icons.redo}
      </button>
    </div>
  );
}
