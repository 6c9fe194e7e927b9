// The time ruler under the header: the song's parts as ticks and the play
// position. Clicking moves the position there; dragging shows where it will
// land and moves it on release; arrow keys step by a second (Page keys by a
// part). The program answers with the position it took.
import { useComputed, useSignal } from "@preact/signals";
import { useRef } from "preact/hooks";

import { mixerTexts as t } from "../../i18n/mixerTexts";
import { mixer } from "../../protocol/mixer";
import { partLengthMs, parts, positionMs, totalMs } from "../../store/song";
import { clock, RunningClock } from "../RunningClock";
import { linear, useMotion } from "../useMotion";

// A song position as the program's part and time within the part.
export function seekTo(ms: number): void {
  const total = totalMs.value;
  const length = partLengthMs.value;
  const target = Math.round(Math.max(0, total > 0 ? Math.min(ms, total) : ms));
  positionMs.value = target;
  if (length <= 0) {
    void mixer.seek(0, target);
    return;
  }
  void mixer.seek(Math.floor(target / length), target % length);
}

export function TimeRuler() {
  const bar = useRef<HTMLDivElement>(null);
  const drag = useSignal<number | undefined>(undefined);
  const total = totalMs.value;
  const length = partLengthMs.value;
  const disabled = parts.value.length === 0 || total <= 0;
  // The position is bound to the slider's value attributes, so a play
  // position push redraws nothing of the ruler.
  const shown = useComputed(() => drag.value ?? positionMs.value);
  const valueNow = useComputed(() => Math.round(shown.value));
  const valueText = useComputed(() => t.rulerValue(clock(shown.value), clock(totalMs.value)));
  // Fill and head move by transform only, with the play motion: no layout,
  // no repaint.
  const fill = useRef<HTMLSpanElement>(null);
  const head = useRef<HTMLSpanElement>(null);
  const along = (transform: (fraction: number) => string) => () => {
    const all = totalMs.value;
    // The bar's width is read only when a motion starts (a play, a seek).
    const stepMs = () => all / Math.max(1, bar.current?.clientWidth ?? 1);
    return linear((ms) => transform(all > 0 ? ms / all : 0), 0, all > 0 ? all : Infinity, stepMs, drag.value);
  };
  useMotion(fill, along((fraction) => `scaleX(${fraction})`));
  useMotion(head, along((fraction) => `translateX(${fraction * 100}%)`));

  const msAt = (clientX: number) => {
    const box = bar.current?.getBoundingClientRect();
    if (!box || box.width <= 0) return 0;
    return ((clientX - box.left) / box.width) * total;
  };
  const onKey = (e: KeyboardEvent) => {
    const step = e.key === "ArrowRight" ? 1000 : e.key === "ArrowLeft" ? -1000 : e.key === "PageDown" ? length
      : e.key === "PageUp" ? -length : undefined;
    if (e.key === "Home") seekTo(0);
    else if (e.key === "End") seekTo(total);
    else if (step !== undefined) seekTo(positionMs.value + step);
    else return;
    e.preventDefault();
  };

  return (
    <div class="time-ruler">
      <span class="ruler-time"><RunningClock hold={drag} /></span>
      <div ref={bar} class="ruler-bar" role="slider" tabIndex={disabled ? -1 : 0} aria-label={t.ruler}
        aria-disabled={disabled} aria-valuemin={0} aria-valuemax={Math.max(0, total)} aria-valuenow={valueNow}
        aria-valuetext={valueText}
        onKeyDown={disabled ? undefined : onKey}
        onPointerDown={(e) => {
          if (disabled || e.button !== 0) return;
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
          drag.value = msAt(e.clientX);
        }}
        onPointerMove={(e) => {
          if (drag.value !== undefined) drag.value = msAt(e.clientX);
        }}
        onPointerUp={(e) => {
          if (drag.value === undefined) return;
          drag.value = undefined;
          seekTo(msAt(e.clientX));
        }}
        onPointerCancel={() => (drag.value = undefined)}>
        {length > 0 && total > 0 && parts.value.map((_, i) =>
          <span key={i} class="ruler-tick" style={{ left: `${((i * length) / total) * 100}%` }} />)}
        <span ref={fill} class="ruler-fill" />
        <span ref={head} class="ruler-track"><span class="ruler-head" /></span>
      </div>
      <span class="ruler-time dim">{clock(total)}</span>
    </div>
  );
}
