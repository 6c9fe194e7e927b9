// Names of undo steps, from the command that made the step and its first
// argument (indexes count from 0 in the program, from 1 for the user), in the
// three languages of the program.
import type { UndoStep } from "../store/undo";
import { localised } from "./language";

const nth = (subject: string) => String(Number(subject) + 1);

// Keyed by command name; a command missing here is named by `edit`.
type StepNames = Record<string, (subject: string) => string>;

const englishSteps: StepNames = {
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

const koreanSteps: StepNames = {
  App_InsertPart: (s) => `파트 ${nth(s)} 뒤에 파트 넣기`,
  App_DeletePart: (s) => `파트 ${nth(s)} 삭제`,
  App_CopyPastePart: (s) => `파트 ${nth(s)} 뒤에 복사`,
  App_MovePart: () => "파트 이동",
  App_SetCodeVariation: (s) => `파트 ${nth(s)}의 코드`,
  App_SetPartName: (s) => `파트 ${nth(s)}의 이름`,
  App_SetBlockOffForPart: (s) => `파트 ${nth(s)}의 모든 블록`,
  App_SetBlockVariation: (s) => `트랙 ${nth(s)}의 블록`,
  App_SetBlockOffForTrack: (s) => `트랙 ${nth(s)}의 모든 블록`,
  App_InitAllBlock: () => "모든 블록 지우기",
  App_ChangeTempo: () => "템포",
  App_SetGenre: () => "장르",
  App_SetTitleText: () => "제목",
  App_InsertTrackVariation: () => "트랙 추가",
  App_InsertEffectTrackVariation: () => "효과음 트랙 추가",
  App_CopyPasteTrackVariation: (s) => `트랙 ${nth(s)} 복사`,
  App_MoveTrackVariation: (s) => `트랙 ${nth(s)} 이동`,
  App_DeleteTrackVariation: (s) => `트랙 ${nth(s)} 삭제`,
  App_TrackInit: () => "모든 트랙 삭제",
  App_SetTrackVariation: (s) => `트랙 ${nth(s)}의 악기`,
  App_SetTimbreVariation: (s) => `트랙 ${nth(s)}의 음색`,
  App_SetTrackNewName: (s) => `트랙 ${nth(s)}의 이름`,
  App_SetTrackVariationMute: (s) => `트랙 ${nth(s)} 음소거`,
  App_SetTrackVariationSolo: (s) => `트랙 ${nth(s)} 솔로`,
  App_SetTrackVariationVolume: (s) => `트랙 ${nth(s)}의 볼륨`,
  App_SetMasterVolume: () => "마스터 볼륨",
  App_SetFx: (s) => `트랙 ${nth(s)}의 이펙트`,
  App_SetMainDSP: () => "마스터 이펙트",
  App_InsertEffectItem: () => "효과음 넣기",
  App_CopyPasteEffectItem: () => "효과음 복사",
  App_MoveEffectItem: () => "효과음 이동",
  App_DeleteEffectItem: () => "효과음 삭제",
  App_DeleteRecordItem: () => "녹음 삭제",
  App_SetGasaForTrack: () => "가사",
  App_MusicStop: () => "녹음",
};

const japaneseSteps: StepNames = {
  App_InsertPart: (s) => `パート ${nth(s)} の後ろにパートを追加`,
  App_DeletePart: (s) => `パート ${nth(s)} を削除`,
  App_CopyPastePart: (s) => `パート ${nth(s)} の後ろにコピー`,
  App_MovePart: () => "パートを移動",
  App_SetCodeVariation: (s) => `パート ${nth(s)} のコード`,
  App_SetPartName: (s) => `パート ${nth(s)} の名前`,
  App_SetBlockOffForPart: (s) => `パート ${nth(s)} のすべてのブロック`,
  App_SetBlockVariation: (s) => `トラック ${nth(s)} のブロック`,
  App_SetBlockOffForTrack: (s) => `トラック ${nth(s)} のすべてのブロック`,
  App_InitAllBlock: () => "すべてのブロックを消去",
  App_ChangeTempo: () => "テンポ",
  App_SetGenre: () => "ジャンル",
  App_SetTitleText: () => "タイトル",
  App_InsertTrackVariation: () => "トラックを追加",
  App_InsertEffectTrackVariation: () => "効果音トラックを追加",
  App_CopyPasteTrackVariation: (s) => `トラック ${nth(s)} をコピー`,
  App_MoveTrackVariation: (s) => `トラック ${nth(s)} を移動`,
  App_DeleteTrackVariation: (s) => `トラック ${nth(s)} を削除`,
  App_TrackInit: () => "すべてのトラックを削除",
  App_SetTrackVariation: (s) => `トラック ${nth(s)} の楽器`,
  App_SetTimbreVariation: (s) => `トラック ${nth(s)} の音色`,
  App_SetTrackNewName: (s) => `トラック ${nth(s)} の名前`,
  App_SetTrackVariationMute: (s) => `トラック ${nth(s)} のミュート`,
  App_SetTrackVariationSolo: (s) => `トラック ${nth(s)} のソロ`,
  App_SetTrackVariationVolume: (s) => `トラック ${nth(s)} の音量`,
  App_SetMasterVolume: () => "マスター音量",
  App_SetFx: (s) => `トラック ${nth(s)} のエフェクト`,
  App_SetMainDSP: () => "マスターエフェクト",
  App_InsertEffectItem: () => "効果音を追加",
  App_CopyPasteEffectItem: () => "効果音をコピー",
  App_MoveEffectItem: () => "効果音を移動",
  App_DeleteEffectItem: () => "効果音を削除",
  App_DeleteRecordItem: () => "録音を削除",
  App_SetGasaForTrack: () => "歌詞",
  App_MusicStop: () => "録音",
};

const english = {
  undo: "Undo",
  redo: "Redo",
  history: "Undo history",
  undoStep: (step: UndoStep) => `Undo: ${stepName(step)}`,
  redoStep: (step: UndoStep) => `Redo: ${stepName(step)}`,
  steps: englishSteps,
  edit: "edit",
};

export const undoTexts = localised(english, {
  kor: {
    undo: "실행 취소",
    redo: "다시 실행",
    history: "실행 취소 기록",
    undoStep: (step: UndoStep) => `실행 취소: ${stepName(step)}`,
    redoStep: (step: UndoStep) => `다시 실행: ${stepName(step)}`,
    steps: koreanSteps,
    edit: "편집",
  },
  jpn: {
    undo: "元に戻す",
    redo: "やり直す",
    history: "操作の履歴",
    undoStep: (step: UndoStep) => `元に戻す: ${stepName(step)}`,
    redoStep: (step: UndoStep) => `やり直す: ${stepName(step)}`,
    steps: japaneseSteps,
    edit: "編集",
  },
});

export function stepName(step: UndoStep): string {
  const name = undoTexts.steps[step.command];
  return name ? name(step.subject) : undoTexts.edit;
}
