// The export entry: the format, the loudness switch and the button that asks
// the program for the file and runs the export (its own progress dialog
// shows the render; the panel tells how it ended).
import { Dialog } from "../../components/Dialog";
import { exportTexts } from "../../i18n/exportTexts";
import { exportApp, type ExportFormat } from "../../protocol/exportApp";
import { exportFormat, exportNormalise, exportPanelOpen, exportRun } from "../../store/export";

const order: ExportFormat[] = ["mp3", "wav", "flac", "ogg", "wma"];

function endText(): string {
  const { state, path } = exportRun.value;
  switch (state) {
    case "running": return exportTexts.choosing;
    case "done": return exportTexts.ended.done(path);
    case "cancelled": return exportTexts.ended.cancelled;
    case "failed": return exportTexts.ended.failed;
    case "nofile": return exportTexts.ended.nofile;
    case "nochooser": return exportTexts.ended.nochooser;
    default: return "";
  }
}

async function startExport(): Promise<void> {
  exportRun.value = { state: "running", path: "" };
  const started = await exportApp.exportSong(exportFormat.value, exportNormalise.value).catch(() => false);
  if (!started) exportRun.value = { state: "failed", path: "" };
}

export function ExportButton(props: { disabled: boolean }) {
  return (
    <button type="button" disabled={props.disabled} onClick={() => (exportPanelOpen.value = true)}>
      {exportTexts.open}
    </button>
  );
}

export function ExportPanel() {
  if (!exportPanelOpen.value) return null;
  const running = exportRun.value.state === "running";
  const status = endText();
  return (
    <Dialog label={exportTexts.title} onClose={() => (exportPanelOpen.value = false)}>
      <fieldset class="export-formats">
        <legend>{exportTexts.format}</legend>
        {order.map((format) => (
          <label key={format} class="export-choice">
            <input
              type="radio"
              name="export-format"
              value={format}
              checked={exportFormat.value === format}
              onChange={() => (exportFormat.value = format)}
            />
            {exportTexts.formats[format]}
          </label>
        ))}
      </fieldset>
      <label class="export-choice">
        <input
          type="checkbox"
          checked={exportNormalise.value}
          onChange={(e) => (exportNormalise.value = (e.target as HTMLInputElement).checked)}
          aria-describedby="export-normalise-hint"
        />
        {exportTexts.normalise}
      </label>
      <p id="export-normalise-hint" class="dim export-hint">
        {exportTexts.normaliseHint}
      </p>
      <p class="export-status" role="status" aria-live="polite" data-state={exportRun.value.state}>
        {status}
      </p>
      <div class="dialog-buttons">
        <button type="button" class="primary" disabled={running} onClick={() => void startExport()}>
          {exportTexts.start}
        </button>
      </div>
    </Dialog>
  );
}
