// One cell of the grid: the block of a track in a part, on or off.
import type { Signal } from "@preact/signals";

import { texts } from "../i18n/texts";
import { isOn, type Cell as CellState } from "../store/song";
import { cursor, open } from "./ui";

export function Cell(props: { track: number; part: number; trackName: string; colour: string; cell: Signal<CellState> }) {
  const state = props.cell.value;
  const on = isOn(state);
  const row = props.track + 1;
  const col = props.part + 1;
  const here = cursor.value.row === row && cursor.value.col === col;
  return (
    <div
      role="gridcell"
      class={on ? "cell on" : "cell"}
      style={on ? { "--track": props.colour } : undefined}
      tabIndex={here ? 0 : -1}
      data-row={row}
      data-col={col}
      aria-label={texts.cellLabel(props.trackName, props.part + 1, state.block, on)}
      onFocus={() => (cursor.value = { row, col })}
      onClick={() => (open.value = { kind: "blocks", track: props.track, part: props.part })}
    >
      <span class="cell-name">{on ? state.block : texts.off}</span>
      {state.end && <span class="cell-end">End</span>}
    </div>
  );
}
