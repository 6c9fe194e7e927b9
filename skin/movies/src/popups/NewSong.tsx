// The new-song popup (skin movie 3): starting songs by kind, each with a play
// button and a start button; genres also offer their tempos. Opens at start,
// so that the first song is a click away.
import { useEffect, useState } from "preact/hooks";

import { texts } from "../i18n/texts";
import { app, type StartingEntry, type StartingKind, type TempoChoice } from "../protocol/app";

const kinds: StartingKind[] = ["genre", "sample", "oldSong", "autoCompose", "event"];

function TempoRow(props: { position: number; name: string }) {
  const [choices, setChoices] = useState<{ genreId: string; tempos: TempoChoice[] } | undefined>();
  useEffect(() => {
    void app.tempoChoices(props.position).then(setChoices);
  }, [props.position]);
  if (!choices || choices.tempos.length === 0) return null;
  return (
    <ul class="tempos" aria-label={texts.tempos(props.name)}>
      {choices.tempos.map((tempo) => (
        <li key={tempo.tempoId} class="tempo">
          <button type="button" class="play" aria-label={texts.play(`${props.name} ${texts.bpm(tempo.bpm)}`)} onClick={() => void app.previewTempo(tempo.tempoId)}>
            ▶
          </button>
          <button type="button" onClick={() => void app.loadTempo(tempo.tempoId, choices.genreId)}>
            {texts.bpm(tempo.bpm)}
          </button>
        </li>
      ))}
    </ul>
  );
}

export function NewSong() {
  const [kind, setKind] = useState<StartingKind>("genre");
  const [entries, setEntries] = useState<StartingEntry[] | undefined>();
  const [picked, setPicked] = useState<number | undefined>();
  useEffect(() => {
    setEntries(undefined);
    setPicked(undefined);
    void app.startingList(kind).then(setEntries);
  }, [kind]);
  const title = (entry: StartingEntry) => (kind === "sample" || kind === "oldSong" ? entry.texts[0] || entry.name : entry.name);
  return (
    <div class="dialog-face new-song">
      <div class="dialog-title spread">
        <h1 class="popup-title">{texts.newSong}</h1>
        <div class="popup-actions">
          <button type="button" onClick={() => void app.stopPreview()}>
            {texts.stopPreview}
          </button>
          <button type="button" onClick={() => void app.loadFreeStyle()}>
            {texts.surprise}
          </button>
          <button type="button" aria-label={texts.close} onClick={() => void app.closePopup()}>
            ✕
          </button>
        </div>
      </div>
      <div class="tabs" role="tablist" aria-label={texts.newSong}>
        {kinds.map((k) => (
          <button type="button" role="tab" id={`tab-${k}`} aria-selected={k === kind} aria-controls="starting-list" class={k === kind ? "tab selected" : "tab"} onClick={() => setKind(k)}>
            {texts.kinds[k]}
          </button>
        ))}
      </div>
      <div id="starting-list" role="tabpanel" aria-labelledby={`tab-${kind}`} class="starting-list">
        {entries === undefined ? (
          <p class="dim">{texts.loading}</p>
        ) : entries.length === 0 ? (
          <p class="dim">{texts.nothingListed}</p>
        ) : (
          <ul class="choices" aria-label={texts.kinds[kind]}>
            {entries.map((entry) => (
              <li key={entry.position} class={picked === entry.position ? "choice picked" : "choice"}>
                <button
                  type="button"
                  class="play"
                  aria-label={texts.play(title(entry))}
                  onClick={() => {
                    setPicked(entry.position);
                    void app.previewStarting(kind, entry.position);
                  }}
                >
                  ▶
                </button>
                <span class="choice-name">{title(entry)}</span>
                {entry.texts.includes("N") && <span class="badge">{texts.newMark}</span>}
                <button type="button" class="primary" aria-label={texts.start(title(entry))} onClick={() => void app.loadStarting(kind, entry.position)}>
                  {texts.start(title(entry))}
                </button>
                {kind === "genre" && picked === entry.position && <TempoRow position={entry.position} name={entry.name} />}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
