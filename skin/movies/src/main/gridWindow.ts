// Which part of the grid is drawn. A big song has up to 1200 cells and
// drawing them all made a load and every scroll slow, so the grid draws the
// rows and columns that meet its scroll window, a margin around them, the
// cursor's cell and the row that holds the focus. Rows and columns have fixed
// sizes, so where each one sits follows from its index alone (a row is as
// tall as a track header with its mute, solo and volume controls).
import { computed, signal } from "@preact/signals";

import { parts, tracks } from "../store/song";
import { cursor } from "./ui";

export const CELL_WIDTH = 132;
export const HEAD_WIDTH = 280;
export const ROW_HEIGHT = 86;
export const HEAD_HEIGHT = 48;
// Drawn beyond the window on each side: enough that a scroll of a frame or a
// Tab into the next row finds it drawn already.
export const OVERSCAN_ROWS = 3;
export const OVERSCAN_COLS = 2;

// Drawn track and part indices, both ends included (first > last: none).
export interface Span {
  firstRow: number;
  lastRow: number;
  firstCol: number;
  lastCol: number;
}

export interface ScrollBox {
  top: number;
  left: number;
  width: number;
  height: number;
}

// The indices of the items of `size` each, after a sticky `lead`, that meet a
// window of `extent` scrolled by `offset`, widened by `margin` and kept
// within `count` items.
export function itemsInView(offset: number, extent: number, lead: number, size: number, count: number,
  margin: number): [number, number] {
  if (count <= 0) return [0, -1];
  const first = Math.floor(Math.max(0, offset) / size);
  const last = Math.ceil((Math.max(0, offset) + extent - lead) / size) - 1;
  return [Math.max(0, Math.min(first, count - 1) - margin), Math.min(count - 1, Math.max(last, first) + margin)];
}

export function spanOf(box: ScrollBox, tracks: number, parts: number): Span {
  const [firstRow, lastRow] = itemsInView(box.top, box.height, HEAD_HEIGHT, ROW_HEIGHT, tracks, OVERSCAN_ROWS);
  const [firstCol, lastCol] = itemsInView(box.left, box.width, HEAD_WIDTH, CELL_WIDTH, parts, OVERSCAN_COLS);
  return { firstRow, lastRow, firstCol, lastCol };
}

// Until the grid has been measured, the window is taken as large as the
// page: a first draw with too much beats a first frame with gaps.
export const scrollBox = signal<ScrollBox>({
  top: 0,
  left: 0,
  width: typeof window === "undefined" ? 1280 : window.innerWidth,
  height: typeof window === "undefined" ? 800 : window.innerHeight,
});

// The track row (0-based) whose header or lane holds the focus, if any: kept
// drawn so the focus stays when the row scrolls out of the window.
export const focusedRow = signal(-1);

const sameSpan = (a: Span, b: Span) =>
  a.firstRow === b.firstRow && a.lastRow === b.lastRow && a.firstCol === b.firstCol && a.lastCol === b.lastCol;

// What is drawn; the same object while a scroll stays within it, so the grid
// is redrawn only when a row or column comes or goes.
let lastSpan: Span = { firstRow: 0, lastRow: -1, firstCol: 0, lastCol: -1 };
export const span = computed(() => {
  const next = spanOf(scrollBox.value, tracks.value.length, parts.value.length);
  if (!sameSpan(next, lastSpan)) lastSpan = next;
  return lastSpan;
});

// The cursor's cell ("row,col") when it lies outside the span, "" when not:
// a text, so the grid hears of the cursor only when that changes.
export function strayOf(drawn: Span, row: number, col: number): string {
  const rowDrawn = row === 0 || (row - 1 >= drawn.firstRow && row - 1 <= drawn.lastRow);
  const colDrawn = col - 1 >= drawn.firstCol && col - 1 <= drawn.lastCol;
  return rowDrawn && colDrawn ? "" : `${row},${col}`;
}

export const strayCursor = computed(() => strayOf(span.value, cursor.value.row, cursor.value.col));
