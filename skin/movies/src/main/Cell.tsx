// One cell of the grid: the block of a track in a part, on or off. Placed in
// the grid by its indices, as the grid draws only some of its cells.
import { useComputed, type Signal } from "@preact/signals";

import { texts } from "../i18n/texts";
import { isOn, type Cell as CellState } from "../store/song";
import { cursor, open } from "./ui";

export function Cell(props: { track: number; part: number; trackName: string; colour: string; cell: Signal<CellState> }) {
  const state = props.cell.value;
  const on = isOn(state);
  const row = props.track + 1;
  const col = props.part + 1;
  // Only the cells the cursor leaves and enters redraw when it moves.
  const here = useComputed(() => cursor.value.row === row && cursor.value.col === col).value;
  return (
    <div
      role="gridcell"
      class={on ? "cell on" : "cell"}
      style={{ gridRow: row + 1, gridColumn: col + 1, "--track": on ? props.colour : undefined }}
      tabIndex={here ? 0 : -1}
      data-row={row}
      data-col={col}
      aria-colindex={col + 1}
      aria-label={texts.cellLabel(props.trackName, props.part + 1, state.block, on)}
      onFocus={() => (cursor.value = { row, col })}
      onClick={() => (open.value = { kind: "blocks", track: props.track, part: props.part })}
    >
      <span class="cell-name">{on ? state.block : texts.off}</span>
      {state.end && <span class="cell-end">End</span>}
    </div>
  );
}
