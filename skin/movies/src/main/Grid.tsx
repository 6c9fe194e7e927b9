// The song as a grid: parts left to right, tracks top to bottom, one cell per
// part and track. An ARIA grid: arrow keys, Home and End move the cursor,
// Enter or Space opens what the cursor is on. The playhead moves over the
// cells from Flash_SetCurrentPos without redrawing them.
import { useSignalEffect } from "@preact/signals";
import { useRef } from "preact/hooks";

import { texts } from "../i18n/texts";
import { cells, parts, partLengthMs, positionMs, tracks } from "../store/song";
import { Cell } from "./Cell";
import { PartHeader } from "./PartHeader";
import { TrackHeader } from "./tracks/TrackHeader";
import { TrackLane } from "./tracks/TrackLane";
import { cursor, focusCursor, open } from "./ui";

export const CELL_WIDTH = 132;
export const HEAD_WIDTH = 280;

function Playhead() {
  const line = useRef<HTMLDivElement>(null);
  useSignalEffect(() => {
    const length = partLengthMs.value;
    const x = length > 0 ? (positionMs.value / length) * CELL_WIDTH : 0;
    if (line.current) line.current.style.transform = `translateX(${HEAD_WIDTH + x}px)`;
  });
  return <div ref={line} class="playhead" aria-hidden="true" />;
}

export function Grid() {
  const partList = parts.value;
  const trackList = tracks.value;
  const rows = cells.value;

  const onKeyDown = (e: KeyboardEvent) => {
    const { row, col } = cursor.value;
    const lastRow = trackList.length;
    const lastCol = partList.length;
    let next = { row, col };
    switch (e.key) {
      case "ArrowRight": next = { row, col: Math.min(col + 1, lastCol) }; break;
      case "ArrowLeft": next = { row, col: Math.max(col - 1, 1) }; break;
      case "ArrowDown": next = { row: Math.min(row + 1, lastRow), col }; break;
      case "ArrowUp": next = { row: Math.max(row - 1, 0), col }; break;
      case "Home": next = { row, col: 1 }; break;
      case "End": next = { row, col: lastCol }; break;
      case "Enter":
      case " ":
        e.preventDefault();
        if (col < 1 || col > lastCol) return;
        open.value = row === 0 ? { kind: "part", part: col - 1 } : { kind: "blocks", track: row - 1, part: col - 1 };
        return;
      default:
        return;
    }
    e.preventDefault();
    cursor.value = next;
    focusCursor();
  };

  if (partList.length === 0) return <p class="grid-empty dim">{texts.empty}</p>;
  return (
    <div class="grid-scroll">
      <div
        role="grid"
        class="grid"
        aria-label={texts.arrangement}
        aria-rowcount={trackList.length + 1}
        aria-colcount={partList.length + 1}
        style={{ "--cols": partList.length, "--cell": `${CELL_WIDTH}px`, "--head": `${HEAD_WIDTH}px` }}
        onKeyDown={onKeyDown}
      >
        <div role="row" class="grid-row head-row">
          <div role="columnheader" class="corner">{texts.tracks}</div>
          {partList.map((part, i) => (
            <PartHeader key={i} index={i} part={part} />
          ))}
        </div>
        {trackList.map((track, t) => (
          <div role="row" class="grid-row" key={t}>
            <TrackHeader index={t} track={track} />
            {["effect", "record", "gasa"].includes(track.kind) ? (
              <TrackLane index={t} track={track} parts={partList.length} cellWidth={CELL_WIDTH} />
            ) : partList.map((_, p) => {
              const cell = rows[t]?.[p];
              return cell ? (
                <Cell key={p} track={t} part={p} trackName={track.name} colour={track.colour} cell={cell} />
              ) : (
                <div role="gridcell" key={p} class="cell" aria-label={texts.cellLabel(track.name, p + 1, "", false)} />
              );
            })}
          </div>
        ))}
        <Playhead />
      </div>
    </div>
  );
}
