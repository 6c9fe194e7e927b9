// Typed wrappers of the export requests of the main movie.
import { invokeNumber } from "../protocol";

// Export formats as the program numbers them.
export const exportFormats = { wav: 0, ogg: 1, mp3: 2, wma: 3, flac: 5 } as const;
export type ExportFormat = keyof typeof exportFormats;

export const exportApp = {
  // True when the program started the export (its file chooser comes next).
  async exportSong(format: ExportFormat, normalise: boolean): Promise<boolean> {
    return (await invokeNumber("App_ExportSong", exportFormats[format], normalise ? 1 : 0)) === 1;
  },
};
