// The play position as m:ss for the eye. Each digit is a strip of glyphs that
// turns in whole steps with the play motion (see useMotion.ts), so a running
// clock costs the page no layout or paint; only a motion change places the
// strips again. Hidden from assistive technology: the caller names the time
// in text (a timer's label, a slider's value).
import type { ReadonlySignal } from "@preact/signals";
import { useRef } from "preact/hooks";

import { totalMs } from "../store/song";
import { useMotion, wheel } from "./useMotion";

// The strip's line height (theme.css: .wheel).
const LINE_EM = 1.25;

export const clock = (ms: number) => {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
};

function Wheel(props: { glyphs: string; unit: number; hold?: ReadonlySignal<number | undefined> }) {
  const strip = useRef<HTMLSpanElement>(null);
  useMotion(strip, () => wheel(props.glyphs.length, props.unit, LINE_EM, props.hold?.value));
  return (
    <span class="wheel">
      <span ref={strip} class="wheel-strip">{[...props.glyphs].join("\n")}</span>
    </span>
  );
}

// `hold`: a position to show instead of the play position (a ruler drag).
export function RunningClock(props: { hold?: ReadonlySignal<number | undefined> }) {
  const digits = "0123456789";
  // Ten minutes and more take a second minute digit, blank below ten minutes
  // (a figure space keeps the width).
  const long = totalMs.value >= 600_000;
  return (
    <span class="running-clock" aria-hidden="true">
      {long && <Wheel glyphs={"\u2007123456789"} unit={600_000} hold={props.hold} />}
      <Wheel glyphs={digits} unit={60_000} hold={props.hold} />
      :
      <Wheel glyphs="012345" unit={10_000} hold={props.hold} />
      <Wheel glyphs={digits} unit={1000} hold={props.hold} />
    </span>
  );
}
