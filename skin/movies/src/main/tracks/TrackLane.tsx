// The time line of an effect, record or lyrics track, spanning every part:
// effect sounds as blocks placed by time that can be dragged (the program
// snaps them to its grid and pushes where they landed), the recorded take,
// or the lyrics button.
import { useComputed } from "@preact/signals";
import { useRef, useState } from "preact/hooks";

import { trackTexts as t } from "../../i18n/trackTexts";
import { trackApp } from "../../protocol/tracks";
import { partLengthMs, type Track } from "../../store/song";
import { extraOf } from "../../store/tracks";
import { cursor } from "../ui";
import { trackDialog } from "./state";

const seconds = (ms: number) => (ms / 1000).toFixed(1);

export function TrackLane(props: { index: number; track: Track; parts: number; cellWidth: number }) {
  const { index, track, parts, cellWidth } = props;
  const extra = extraOf(index);
  const name = track.name || track.kind;
  const partMs = partLengthMs.value;
  const pxPerMs = partMs > 0 ? cellWidth / partMs : 0;
  const [drag, setDrag] = useState<{ item: number; dx: number } | null>(null);
  const [status, setStatus] = useState("");
  const start = useRef(0);
  // The grid's cursor on this row rests on the lane as a whole; the keys of
  // the lane's own controls stay theirs.
  const here = useComputed(() => cursor.value.row === index + 1).value;

  const moveTo = async (item: number, toMs: number) => {
    const moved = await trackApp.moveEffect(index, item, toMs);
    setStatus(moved === 1 ? "" : t.outsideSong);
  };

  let content;
  if (track.kind === "effect") {
    content = (
      <>
        {extra.items.map((item, i) => {
          const dx = drag?.item === i ? drag.dx : 0;
          return (
            <button
              type="button"
              key={i}
              class="lane-item"
              data-start={item.startMs}
              style={{ left: `${item.startMs * pxPerMs + dx}px`, width: `${Math.max(72, item.lengthMs * pxPerMs)}px` }}
              aria-label={t.effectItem(item.name, seconds(item.startMs))}
              onPointerDown={(e) => {
                (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
                start.current = e.clientX;
                setDrag({ item: i, dx: 0 });
              }}
              onPointerMove={(e) => drag?.item === i && setDrag({ item: i, dx: e.clientX - start.current })}
              onPointerUp={(e) => {
                if (drag?.item !== i) return;
                const moved = e.clientX - start.current;
                setDrag(null);
                if (Math.abs(moved) >= 3 && pxPerMs > 0) void moveTo(i, item.startMs + moved / pxPerMs);
              }}
              onKeyDown={(e) => {
                const beat = partMs / 16;
                if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
                  e.preventDefault();
                  e.stopPropagation();
                  void moveTo(i, item.startMs + (e.key === "ArrowRight" ? beat : -beat));
                } else if (e.key === "Delete") {
                  e.stopPropagation();
                  void trackApp.deleteEffect(index, i);
                }
              }}
            >
              {item.name}
            </button>
          );
        })}
        <button type="button" class="lane-add" onClick={() => (trackDialog.value = { kind: "effects", track: index })}>
          {t.addSound}
        </button>
      </>
    );
  } else if (track.kind === "record") {
    content = extra.take ? (
      <span class="lane-take" style={{ left: `${extra.take.startMs * pxPerMs}px`, width: `${Math.max(24, extra.take.lengthMs * pxPerMs)}px` }}>
        {t.take(seconds(extra.take.startMs), seconds(extra.take.lengthMs))}
      </span>
    ) : (
      <span class="lane-note dim">{t.noTake}</span>
    );
  } else {
    content = (
      <button type="button" class="lane-add" onClick={() => (trackDialog.value = { kind: "lyrics", track: index })}>
        {t.lyricsFor(name)}
      </button>
    );
  }
  return (
    <div role="gridcell" class="lane" aria-colindex={2} aria-colspan={parts} tabIndex={here ? 0 : -1} data-row={index + 1}
      data-lane style={{ gridRow: index + 2, gridColumn: `2 / span ${parts}`, "--track": track.colour }}
      onFocus={(e) => e.target === e.currentTarget && (cursor.value = { row: index + 1, col: cursor.value.col })}
      onKeyDown={(e) => e.target !== e.currentTarget && e.stopPropagation()}>
      <span class="sr-only">
        {track.kind === "effect" ? t.effectLane(name) : track.kind === "record" ? t.takeLane(name) : ""}
      </span>
      {content}
      <span class="lane-status" role="status">{status}</span>
    </div>
  );
}
