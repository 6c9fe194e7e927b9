// The control's progress dialog (saving to a server slot, exporting): the
// program pushes Flash_SetProgressState(title, step, progress text, percent,
// detail) at every change (the detail: an export's estimated size and time
// left); Cancel asks the program (App_ProgressCancel), which
// decides what a cancel means and closes the dialog itself.
import { connect, invoke, register } from "../protocol";

document.body.classList.add("dialog");
const face = document.createElement("section");
face.className = "dialog-face";
face.setAttribute("role", "dialog");
face.setAttribute("aria-labelledby", "progress-title");
face.innerHTML = `
  <h1 class="dialog-title spread"><span id="progress-title">RiffBox</span><span class="dim" id="progress-step"></span></h1>
  <p class="dim" id="progress-text" aria-live="polite"></p>
  <div class="progress" role="progressbar" aria-labelledby="progress-title" aria-valuemin="0" aria-valuemax="100" aria-valuenow="0" data-style="standard">
    <div class="progress-fill"></div>
  </div>
  <p class="dim" id="progress-detail" hidden></p>
  <div class="dialog-buttons"><button type="button" id="progress-cancel">Cancel</button></div>`;
document.body.append(face);

const title = face.querySelector<HTMLElement>("#progress-title")!;
const step = face.querySelector<HTMLElement>("#progress-step")!;
const text = face.querySelector<HTMLElement>("#progress-text")!;
const bar = face.querySelector<HTMLElement>(".progress")!;
const fill = face.querySelector<HTMLElement>(".progress-fill")!;
const detail = face.querySelector<HTMLElement>("#progress-detail")!;
const cancel = face.querySelector<HTMLButtonElement>("#progress-cancel")!;

register("Flash_SetProgressState", (newTitle, newStep, newText, percent, newDetail) => {
  const value = Math.max(0, Math.min(100, Math.trunc(Number(percent)) || 0));
  title.textContent = newTitle || "RiffBox";
  step.textContent = newStep ?? "";
  text.textContent = newText ?? "";
  detail.textContent = newDetail ?? "";
  detail.hidden = !newDetail;
  bar.setAttribute("aria-valuenow", String(value));
  fill.style.width = `${value}%`;
  document.body.dataset.progress = String(value);
  document.body.dataset.state = "ready";
});

cancel.addEventListener("click", () => {
  void invoke("App_ProgressCancel").catch(() => undefined);
});
connect();
