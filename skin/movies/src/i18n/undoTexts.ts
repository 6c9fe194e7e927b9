// Names of undo steps, from the command that made the step and its first
// argument (indexes count from 0 in the program, from 1 for the user).
import type { UndoStep } from "../store/undo";

const nth = (subject: string) => String(Number(subject) + 1);

// Keyed by command name; a command missing here is named "edit".
const stepNames: Record<string, (subject: string) => string> = {
  App_InsertPart: (s) => `insert part after ${nth(s)}`,
  App_DeletePart: (s) => `delete part ${nth(s)}`,
  App_CopyPastePart: (s) => `copy part after ${nth(s)}`,
  App_MovePart: () => "move part",
  App_SetCodeVariation: (s) => `chord of part ${nth(s)}`,
  App_SetPartName: (s) => `name of part ${nth(s)}`,
  App_SetBlockOffForPart: (s) => `blocks of part ${nth(s)}`,
  App_SetBlockVariation: (s) => `block on track ${nth(s)}`,
  App_SetBlockOffForTrack: (s) => `blocks of track ${nth(s)}`,
  App_InitAllBlock: () => "clear all blocks",
  App_ChangeTempo: () => "tempo",
  App_SetGenre: () => "genre",
  App_SetTitleText: () => "title",
  App_InsertTrackVariation: () => "insert track",
  App_InsertEffectTrackVariation: () => "insert effect track",
  App_CopyPasteTrackVariation: (s) => `copy track ${nth(s)}`,
  App_MoveTrackVariation: (s) => `move track ${nth(s)}`,
  App_DeleteTrackVariation: (s) => `delete track ${nth(s)}`,
  App_TrackInit: () => "delete all tracks",
  App_SetTrackVariation: (s) => `instrument of track ${nth(s)}`,
  App_SetTimbreVariation: (s) => `tone of track ${nth(s)}`,
  App_SetTrackNewName: (s) => `name of track ${nth(s)}`,
  App_SetTrackVariationMute: (s) => `mute track ${nth(s)}`,
  App_SetTrackVariationSolo: (s) => `solo track ${nth(s)}`,
  App_SetTrackVariationVolume: (s) => `volume of track ${nth(s)}`,
  App_SetMasterVolume: () => "master volume",
  App_SetFx: (s) => `effects of track ${nth(s)}`,
  App_SetMainDSP: () => "master effects",
  App_InsertEffectItem: () => "insert effect sound",
  App_CopyPasteEffectItem: () => "copy effect sound",
  App_MoveEffectItem: () => "move effect sound",
  App_DeleteEffectItem: () => "delete effect sound",
  App_DeleteRecordItem: () => "delete take",
  App_SetGasaForTrack: () => "lyrics",
  App_MusicStop: () => "recording",
};

export const undoTexts = {
  undo: "Undo",
  redo: "Redo",
  history: "Undo history",
  undoStep: (step: UndoStep) => `Undo: ${stepName(step)}`,
  redoStep: (step: UndoStep) => `Redo: ${stepName(step)}`,
};

export function stepName(step: UndoStep): string {
  const name = stepNames[step.command];
  return name ? name(step.subject) : "edit";
}
