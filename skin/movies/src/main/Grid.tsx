// The song as a grid: parts left to right, tracks top to bottom, one cell per
// part and track. An ARIA grid: arrow keys, Home and End, Page Up and Page
// Down, Ctrl+Home and Ctrl+End move the cursor, Enter or Space opens what the
// cursor is on. Only the rows and columns in and near the scroll window are
// drawn (see gridWindow.ts); the grid's counts and each row's and cell's
// index tell assistive technology where they stand in the whole song, and
// the scroll area keeps the whole grid's size. The playhead moves over the
// cells with the play position without redrawing them.
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

import { texts } from "../i18n/texts";
import { cells, parts, partLengthMs, totalMs, tracks, type Track } from "../store/song";
import { Cell } from "./Cell";
import {
  CELL_WIDTH, focusedRow, HEAD_HEIGHT, HEAD_WIDTH, ROW_HEIGHT, scrollBox, span, strayCursor,
} from "./gridWindow";
import { PartHeader } from "./PartHeader";
import { TrackHeader } from "./tracks/TrackHeader";
import { TrackLane } from "./tracks/TrackLane";
import { cursor, focusCursor, focusPending, open } from "./ui";
import { linear, useMotion } from "./useMotion";

export { CELL_WIDTH, HEAD_WIDTH } from "./gridWindow";

const laneKinds = ["effect", "record", "gasa"];

function Playhead() {
  const line = useRef<HTMLDivElement>(null);
  useMotion(line, () => {
    const length = partLengthMs.value;
    const total = totalMs.value;
    return linear((ms) => `translateX(${HEAD_WIDTH + (length > 0 ? (ms / length) * CELL_WIDTH : 0)}px)`,
      -Infinity, total > 0 ? total : Infinity, () => length / CELL_WIDTH);
  });
  return <div ref={line} class="playhead" aria-hidden="true" />;
}

function measure(box: HTMLElement): void {
  scrollBox.value = { top: box.scrollTop, left: box.scrollLeft, width: box.clientWidth, height: box.clientHeight };
}

// Scrolls the least that shows the cell (row 1-based, 0 the part headers;
// col 1-based) whole below and right of the sticky headers.
function reveal(box: HTMLElement, row: number, col: number, lane: boolean): void {
  if (row > 0) {
    const top = HEAD_HEIGHT + (row - 1) * ROW_HEIGHT;
    const room = Math.max(ROW_HEIGHT, box.clientHeight - HEAD_HEIGHT);
    if (top - HEAD_HEIGHT < box.scrollTop) box.scrollTop = top - HEAD_HEIGHT;
    else if (top + ROW_HEIGHT - HEAD_HEIGHT > box.scrollTop + room) box.scrollTop = top + ROW_HEIGHT - HEAD_HEIGHT - room;
  }
  if (!lane) {
    const left = HEAD_WIDTH + (col - 1) * CELL_WIDTH;
    const room = Math.max(CELL_WIDTH, box.clientWidth - HEAD_WIDTH);
    if (left - HEAD_WIDTH < box.scrollLeft) box.scrollLeft = left - HEAD_WIDTH;
    else if (left + CELL_WIDTH - HEAD_WIDTH > box.scrollLeft + room) box.scrollLeft = left + CELL_WIDTH - HEAD_WIDTH - room;
  }
  measure(box);
}

const range = (first: number, last: number) => Array.from({ length: Math.max(0, last - first + 1) }, (_, i) => first + i);

// The drawn indices: the span's, plus one more when it lies outside.
function withExtra(list: number[], extra: number): number[] {
  if (extra < 0 || list.includes(extra)) return list;
  return [...list, extra].sort((a, b) => a - b);
}

export function Grid() {
  const partList = parts.value;
  const trackList = tracks.value;
  const rows = cells.value;
  const drawn = span.value;
  const stray = strayCursor.value;
  const held = focusedRow.value;
  const scroller = useRef<HTMLDivElement>(null);

  // The scroll window's size and place, as the user scrolls and the page
  // resizes; and the focus the keyboard asked for once its cell is drawn.
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    measure(box);
    const observer = new ResizeObserver(() => measure(box));
    observer.observe(box);
    return () => observer.disconnect();
  }, [partList.length === 0]);
  useLayoutEffect(() => {
    if (focusPending.value) focusCursor();
  });

  const onKeyDown = (e: KeyboardEvent) => {
    const { row, col } = cursor.value;
    const lastRow = trackList.length;
    const lastCol = partList.length;
    const box = scroller.current;
    const page = Math.max(1, Math.floor(((box?.clientHeight ?? 0) - HEAD_HEIGHT) / ROW_HEIGHT));
    const ctrl = e.ctrlKey || e.metaKey;
    let next = { row, col };
    switch (e.key) {
      case "ArrowRight": next = { row, col: Math.min(col + 1, lastCol) }; break;
      case "ArrowLeft": next = { row, col: Math.max(col - 1, 1) }; break;
      case "ArrowDown": next = { row: Math.min(row + 1, lastRow), col }; break;
      case "ArrowUp": next = { row: Math.max(row - 1, 0), col }; break;
      case "Home": next = ctrl ? { row: 0, col: 1 } : { row, col: 1 }; break;
      case "End": next = ctrl ? { row: lastRow, col: lastCol } : { row, col: lastCol }; break;
      case "PageDown": next = { row: Math.min(row + page, lastRow), col }; break;
      case "PageUp": next = { row: Math.max(row - page, 0), col }; break;
      case "Enter":
      case " ":
        e.preventDefault();
        if (col < 1 || col > lastCol) return;
        if (row > 0 && laneKinds.includes(trackList[row - 1]?.kind ?? "")) return;
        open.value = row === 0 ? { kind: "part", part: col - 1 } : { kind: "blocks", track: row - 1, part: col - 1 };
        return;
      default:
        return;
    }
    e.preventDefault();
    cursor.value = next;
    if (box) reveal(box, next.row, next.col, next.row > 0 && laneKinds.includes(trackList[next.row - 1]?.kind ?? ""));
    focusCursor();
  };

  // Which track row's header or lane control holds the focus, so the row
  // stays drawn while it has it (the cursor's cell is kept drawn anyway).
  const onFocusIn = (e: FocusEvent) => {
    const target = e.target as Element;
    const row = target.matches("[data-row]") ? null : target.closest("[role=row]")?.getAttribute("aria-rowindex");
    focusedRow.value = row ? Number(row) - 2 : -1;
  };
  const onFocusOut = (e: FocusEvent) => {
    if (!(e.currentTarget as Element).contains(e.relatedTarget as Node | null)) focusedRow.value = -1;
  };

  if (partList.length === 0) return <p class="grid-empty dim">{texts.empty}</p>;

  // The cursor may point past a part or track just deleted: nothing to draw.
  const [strayRow, strayCol] = stray ? stray.split(",").map(Number) as [number, number] : [-1, -1];
  const strayPart = strayCol >= 1 && strayCol <= partList.length ? strayCol - 1 : -1;
  const columns = range(drawn.firstCol, drawn.lastCol);
  const headColumns = withExtra(columns, strayRow === 0 ? strayPart : -1);
  const trackRows = withExtra(withExtra(range(drawn.firstRow, drawn.lastRow), strayRow <= trackList.length ? strayRow - 1 : -1),
    held < trackList.length ? held : -1);

  const drawRow = (t: number, track: Track): ComponentChildren => {
    if (laneKinds.includes(track.kind))
      return <TrackLane index={t} track={track} parts={partList.length} cellWidth={CELL_WIDTH} />;
    return withExtra(columns, strayRow === t + 1 ? strayPart : -1).map((p) => {
      const cell = rows[t]?.[p];
      return cell ? (
        <Cell key={p} track={t} part={p} trackName={track.name} colour={track.colour} cell={cell} />
      ) : (
        <div role="gridcell" key={p} class="cell" tabIndex={-1} data-row={t + 1} data-col={p + 1} aria-colindex={p + 2}
          style={{ gridRow: t + 2, gridColumn: p + 2 }} aria-label={texts.cellLabel(track.name, p + 1, "", false)} />
      );
    });
  };

  return (
    <div class="grid-scroll" ref={scroller} style={{ "--head-row": `${HEAD_HEIGHT}px` }}
      onScroll={(e) => measure(e.currentTarget as HTMLElement)}>
      <div
        role="grid"
        class="grid"
        aria-label={texts.arrangement}
        aria-rowcount={trackList.length + 1}
        aria-colcount={partList.length + 1}
        style={{
          "--cols": partList.length, "--rows": trackList.length, "--cell": `${CELL_WIDTH}px`, "--head": `${HEAD_WIDTH}px`,
          "--row": `${ROW_HEIGHT}px`,
        }}
        onKeyDown={onKeyDown}
        onFocusIn={onFocusIn}
        onFocusOut={onFocusOut}
      >
        <div role="row" class="grid-row head-row" aria-rowindex={1}>
          <div role="columnheader" class="corner" aria-colindex={1}>{texts.tracks}</div>
          {headColumns.map((p) => partList[p] && <PartHeader key={p} index={p} part={partList[p]} />)}
        </div>
        {trackRows.map((t) => {
          const track = trackList[t];
          return track && (
            <div role="row" class="grid-row" key={t} aria-rowindex={t + 2}>
              <TrackHeader index={t} track={track} />
              {drawRow(t, track)}
            </div>
          );
        })}
        <Playhead />
      </div>
    </div>
  );
}
