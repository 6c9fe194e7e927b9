// Texts of the export entry of the main movie.
export const exportTexts = {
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
