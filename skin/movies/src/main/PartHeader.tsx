// The header of one part: its number, name and chord; opens the part menu.
import { useComputed } from "@preact/signals";

import { texts } from "../i18n/texts";
import type { Part } from "../store/song";
import { cursor, open } from "./ui";

export function PartHeader(props: { index: number; part: Part }) {
  const col = props.index + 1;
  const here = useComputed(() => cursor.value.row === 0 && cursor.value.col === col).value;
  const name = props.part.name || texts.part(col);
  return (
    <div
      role="columnheader"
      class={props.part.codeType === "SP" ? "part-head special" : "part-head"}
      style={{ gridColumn: col + 1 }}
      tabIndex={here ? 0 : -1}
      data-row={0}
      data-col={col}
      aria-colindex={col + 1}
      aria-label={texts.partMenu(col, props.part.chord)}
      onFocus={() => (cursor.value = { row: 0, col })}
      onClick={() => (open.value = { kind: "part", part: props.index })}
    >
      <span class="part-chord">{props.part.chord || "–"}</span>
      <span class="part-name">{name}</span>
    </div>
  );
}
