// The bar above the grid: title, genre, tempo, key, the song time and the
// link state; the transport controls join it from their own component.
import { computed } from "@preact/signals";

import { texts } from "../i18n/texts";
import { keyName, positionMs, title, totalMs } from "../store/song";
import { connection } from "./connection";
import { clock, RunningClock } from "./RunningClock";
import { GenreChooser, TempoChooser, TitleEditor } from "./mixer/HeaderEditors";

// The time as screen readers get it, bound to the timer's label: a play
// position push rewrites it (when the second changes) and redraws nothing;
// the digits on screen run by themselves.
const timeLabel = computed(() => `${clock(positionMs.value)} / ${clock(totalMs.value)}`);

export function SongHeader(props: { actions?: preact.ComponentChildren }) {
  const state = connection.value;
  return (
    <header class="song-header">
      <h1>{title.value || texts.appName}</h1>
      <TitleEditor />
      <dl class="song-facts">
        <div><dt>{texts.genre}</dt><GenreChooser /></div>
        <div><dt>{texts.tempo}</dt><TempoChooser /></div>
        <div><dt>{texts.key}</dt><dd>{keyName.value || "–"}</dd></div>
        <div><dt>{texts.time}</dt><dd class="time">
          <span role="timer" aria-label={timeLabel}>
            <RunningClock />
            <span aria-hidden="true"> / {clock(totalMs.value)}</span>
          </span>
        </dd></div>
      </dl>
      <div class="header-actions">{props.actions}</div>
      <p class="link-state">
        <span class="status-dot" data-state={state} />
        <span id="state" aria-live="polite">
          {state === "open" ? texts.connected : state === "lost" ? texts.lost : texts.connecting}
        </span>
      </p>
    </header>
  );
}
