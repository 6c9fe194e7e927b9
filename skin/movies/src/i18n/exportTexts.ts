// Texts of the export entry of the main movie, in the three languages of the
// program.
import { localised } from "./language";

const english = {
  open: "Export",
  title: "Export the song",
  format: "File format",
  formats: {
    wav: "WAV (uncompressed, largest)",
    mp3: "MP3 (plays everywhere)",
    wma: "WMA",
    ogg: "Ogg Vorbis",
    flac: "FLAC (lossless)",
  },
  normalise: "Even out the loudness (recommended)",
  normaliseHint: "Brings the song to the loudness of other music and keeps its peaks from clipping.",
  start: "Choose file and export…",
  choosing: "Choose where to save the file…",
  busy: "An export is already running.",
  noSong: "There is no song to export yet.",
  ended: {
    done: (path: string) => `Saved ${path}`,
    cancelled: "The export was cancelled; no file was written.",
    failed: "The export failed; no file was written.",
    nofile: "No file was chosen, so nothing was exported.",
    nochooser:
      "Nothing was exported: no file chooser is installed to pick where the song goes. " +
      "Install the zenity package (kdialog on KDE) and export again.",
  },
};

// A nested table (formats, ended) is taken whole from the language's table.
const korean: Partial<typeof english> = {
  open: "내보내기",
  title: "곡 내보내기",
  format: "파일 형식",
  formats: {
    wav: "WAV (무압축, 가장 큼)",
    mp3: "MP3 (어디서나 재생)",
    wma: "WMA",
    ogg: "Ogg Vorbis",
    flac: "FLAC (무손실)",
  },
  normalise: "음량 고르게 맞추기 (권장)",
  normaliseHint: "다른 음악과 비슷한 음량으로 맞추고, 큰 소리가 찢어지지 않게 합니다.",
  start: "파일을 골라 내보내기…",
  choosing: "파일을 저장할 곳을 고르세요…",
  busy: "이미 내보내는 중입니다.",
  noSong: "아직 내보낼 곡이 없습니다.",
  ended: {
    done: (path: string) => `${path}에 저장했습니다`,
    cancelled: "내보내기를 취소했습니다. 파일은 만들어지지 않았습니다.",
    failed: "내보내기에 실패했습니다. 파일은 만들어지지 않았습니다.",
    nofile: "파일을 고르지 않아 내보내지 않았습니다.",
    nochooser:
      "파일 선택 창이 설치되어 있지 않아 내보내지 못했습니다. " +
      "zenity 패키지(KDE에서는 kdialog)를 설치한 뒤 다시 내보내 주세요.",
  },
};

const japanese: Partial<typeof english> = {
  open: "エクスポート",
  title: "曲をエクスポート",
  format: "ファイル形式",
  formats: {
    wav: "WAV(非圧縮・最大サイズ)",
    mp3: "MP3(どこでも再生可能)",
    wma: "WMA",
    ogg: "Ogg Vorbis",
    flac: "FLAC(ロスレス)",
  },
  normalise: "音量をそろえる(おすすめ)",
  normaliseHint: "ほかの音楽と同じくらいの音量にそろえ、大きな音が割れないようにします。",
  start: "ファイルを選んでエクスポート…",
  choosing: "ファイルの保存先を選んでください…",
  busy: "すでにエクスポート中です。",
  noSong: "エクスポートする曲がまだありません。",
  ended: {
    done: (path: string) => `${path} に保存しました`,
    cancelled: "エクスポートをキャンセルしました。ファイルは作成されていません。",
    failed: "エクスポートに失敗しました。ファイルは作成されていません。",
    nofile: "ファイルが選ばれなかったため、エクスポートしませんでした。",
    nochooser:
      "ファイル選択ダイアログがインストールされていないため、エクスポートできませんでした。" +
      "zenity パッケージ(KDE では kdialog)をインストールしてから、もう一度エクスポートしてください。",
  },
};

export const exportTexts = localised(english, { kor: korean, jpn: japanese });
