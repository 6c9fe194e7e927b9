// The play position between the program's pushes. The program reports the
// position every half second while it plays; the movie carries its moving
// parts (playhead, ruler) along from the last report with compositor
// animations, so a report that agrees with where they already are costs no
// style, layout or paint. The motion changes only when a report disagrees
// (a seek, a repeat, a stall), when play starts or stops, or when the reports
// stop coming.
import { effect, signal } from "@preact/signals";

import { playing, positionMs } from "./song";

export interface PlayMotion {
  ms: number; // the position at `since`
  since: number; // performance.now() when the position was `ms`
  moving: boolean; // advancing one millisecond per millisecond from there
}

// The program's position timer.
const REPORT_INTERVAL_MS = 500;
// A report this close to where the motion puts the position leaves it alone
// (a few pixels on the grid; delivery of the reports jitters by less).
const DRIFT_MS = 50;
// No report for this long while moving: the program stopped without saying.
const SILENCE_MS = REPORT_INTERVAL_MS * 1.6;

export const playMotion = signal<PlayMotion>({ ms: 0, since: 0, moving: false });

export function positionAt(motion: PlayMotion, now: number): number {
  return motion.moving ? motion.ms + (now - motion.since) : motion.ms;
}

export function startPlayMotion(): () => void {
  let lastMs = positionMs.peek();
  let lastAt = -Infinity;
  let wasPlaying = playing.peek();
  let silence: ReturnType<typeof setTimeout> | undefined;

  const stand = (ms: number) => {
    clearTimeout(silence);
    const current = playMotion.peek();
    if (!current.moving && current.ms === ms) return;
    playMotion.value = { ms, since: performance.now(), moving: false };
  };
  const watch = () => {
    clearTimeout(silence);
    silence = setTimeout(() => stand(positionMs.peek()), SILENCE_MS);
  };

  const stop = effect(() => {
    const ms = positionMs.value;
    const isPlaying = playing.value;
    const now = performance.now();
    const current = playMotion.peek();

    if (isPlaying !== wasPlaying) {
      wasPlaying = isPlaying;
      // Play pressed: run from the position shown. Paused: stand where the
      // motion got to, and show that time (the program sends no position on
      // a pause; its last report is up to half a second old).
      if (isPlaying) {
        playMotion.value = { ms, since: now, moving: true };
        watch();
        lastMs = ms;
        lastAt = now;
      } else {
        const at = current.moving ? Math.round(positionAt(current, now)) : ms;
        stand(at);
        lastMs = at;
        lastAt = -Infinity;
        positionMs.value = at;
      }
      return;
    }

    // A new report. Reports that follow each other in time also mean the
    // song plays when the movie did not start it (repeat, a shortcut).
    const advancing = now - lastAt < SILENCE_MS && Math.abs(ms - lastMs - (now - lastAt)) < REPORT_INTERVAL_MS / 2;
    lastMs = ms;
    lastAt = now;
    if (!isPlaying && !advancing) {
      stand(ms);
      return;
    }
    watch();
    if (current.moving && Math.abs(positionAt(current, now) - ms) <= DRIFT_MS) return;
    playMotion.value = { ms, since: now, moving: true };
  });
  return () => {
    clearTimeout(silence);
    stop();
  };
}
