// Moves an element with the play position. While the song plays, a compositor
// animation carries the element on, and the main thread touches it again only
// when the motion changes (see store/playMotion.ts); stopped, it is placed
// once. The playhead and the ruler move a pixel at a time (`linear`); the
// clock's digits turn a glyph at a time (`wheel`).
import { effect } from "@preact/signals";
import type { RefObject } from "preact";
import { useEffect, useRef } from "preact/hooks";

import { playMotion, positionAt } from "../store/playMotion";

// No finer than the display's frames.
const MIN_STEP_MS = 1000 / 60;

// Places `element` for position `ms` and, when `moving`, starts the animation
// that carries it on from there.
export type MotionDraw = (element: HTMLElement, ms: number, moving: boolean) => Animation | undefined;

// `draw` may read signals: the element is drawn again when they change.
export function useMotion(ref: RefObject<HTMLElement | null>, draw: () => MotionDraw): void {
  const latest = useRef(draw);
  latest.current = draw;
  useEffect(() => {
    let running: Animation | undefined;
    const stop = effect(() => {
      const motion = playMotion.value;
      const drawNow = latest.current();
      running?.cancel();
      running = undefined;
      const element = ref.current;
      if (!element) return;
      const animates = typeof element.animate === "function";
      running = drawNow(element, positionAt(motion, performance.now()), motion.moving && animates);
    });
    return () => {
      running?.cancel();
      stop();
    };
  }, []);
}

// A transform linear in the position between `from` and `to` (the position
// is held within them); without a finite `to` (no song length yet) it only
// stands. `hold`: a position to show instead, standing (a drag in progress).
// It moves in steps of `stepMs()`, the time it takes to move a pixel (asked
// only when it moves): each step is a frame the compositor draws, and each
// drawn frame costs the page's main thread a little.
export function linear(at: (ms: number) => string, from: number, to: number, stepMs: () => number, hold?: number): MotionDraw {
  return (element, ms, moving) => {
    const start = hold ?? ms;
    element.style.transform = at(Math.min(to, Math.max(from, start)));
    if (hold !== undefined || !moving || !Number.isFinite(to) || start >= to) return undefined;
    const duration = to - start;
    // A lead-in before `from` holds the element at `from` until it is over.
    const frames: Keyframe[] = start < from
      ? [{ transform: at(from), offset: 0 }, { transform: at(from), offset: (from - start) / duration }, { transform: at(to), offset: 1 }]
      : [{ transform: at(start) }, { transform: at(to) }];
    const steps = Math.max(1, Math.round(duration / Math.max(MIN_STEP_MS, stepMs())));
    return element.animate(frames, { duration, easing: `steps(${steps}, end)`, fill: "forwards" });
  };
}

// A strip of `count` glyphs, one `lineEm` high each, showing glyph
// floor(ms / unit) mod count; a lead-in (ms < 0) shows the first.
export function wheel(count: number, unit: number, lineEm: number, hold?: number): MotionDraw {
  return (element, ms, moving) => {
    const at = hold ?? ms;
    const index = Math.floor(Math.max(0, at) / unit) % count;
    element.style.transform = `translateY(${-index * lineEm}em)`;
    if (hold !== undefined || !moving) return undefined;
    const cycle = count * unit;
    return element.animate([{ transform: "translateY(0em)" }, { transform: `translateY(${-count * lineEm}em)` }], {
      duration: cycle,
      easing: `steps(${count}, end)`,
      iterations: Infinity,
      delay: at < 0 ? -at : -(at % cycle),
      fill: "both",
    });
  };
}
