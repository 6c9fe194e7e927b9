// The loading movie: shows how far the program's start-up has come. The
// program pushes Flash_SetLoadingProgress(position 0..100, style): the
// "picture" style lights one of ten steps per 10 %, the "standard" style is
// a plain bar on black.
import { connect, register } from "../protocol";

document.body.classList.add("dialog");
const face = document.createElement("section");
face.className = "dialog-face";
face.innerHTML = `
  <h1 class="dialog-title spread"><span>RiffBox</span><span class="dim" id="loading-percent" aria-hidden="true">0 %</span></h1>
  <p class="dim" id="loading-label">Getting everything ready…</p>
  <div class="progress" role="progressbar" aria-labelledby="loading-label" aria-valuemin="0" aria-valuemax="100" aria-valuenow="0" data-style="picture">
    <div class="progress-steps"></div>
  </div>`;
document.body.append(face);

const bar = face.querySelector<HTMLElement>(".progress")!;
const percent = face.querySelector<HTMLElement>("#loading-percent")!;

function render(position: number, style: string): void {
  const value = Math.max(0, Math.min(100, Math.trunc(position) || 0));
  const picture = style !== "standard";
  bar.dataset.style = picture ? "picture" : "standard";
  bar.setAttribute("aria-valuenow", String(value));
  bar.replaceChildren();
  if (picture) {
    const steps = document.createElement("div");
    steps.className = "progress-steps";
    const lit = Math.floor(value / 10);
    for (let i = 0; i < 10; i++) {
      const step = document.createElement("span");
      step.className = "progress-step";
      step.dataset.lit = String(i < lit);
      steps.append(step);
    }
    bar.append(steps);
  } else {
    const fill = document.createElement("div");
    fill.className = "progress-fill";
    fill.style.width = `${value}%`;
    bar.append(fill);
  }
  percent.textContent = `${value} %`;
  document.body.dataset.progress = String(value);
}

register("Flash_SetLoadingProgress", (position, style) => render(Number(position), style ?? "picture"));
render(0, "picture");
connect();
