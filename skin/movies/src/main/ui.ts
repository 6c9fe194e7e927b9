// What the main movie has open besides the grid, and which grid cell has the
// keyboard cursor (row 0 is the part header row, column 0 the track headers).
import { signal } from "@preact/signals";

export type Open =
  | { kind: "blocks"; track: number; part: number }
  | { kind: "chords"; part: number }
  | { kind: "part"; part: number }
  | null;

export const open = signal<Open>(null);
export const cursor = signal({ row: 0, col: 1 });

// Set when the cursor's cell was not drawn yet: the grid focuses it once it
// has drawn it.
export const focusPending = { value: false };

// Focuses the cursor's cell (a lane row's lane). The grid has scrolled it
// into view already.
export function focusCursor(): void {
  const { row, col } = cursor.value;
  const target =
    document.querySelector<HTMLElement>(`[data-row="${row}"][data-col="${col}"]`) ??
    document.querySelector<HTMLElement>(`[data-row="${row}"][data-lane]`);
  focusPending.value = !target;
  target?.focus({ preventScroll: true });
}
