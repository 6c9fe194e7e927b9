// Adding a track: the kinds of track first, then the instruments of a kind,
// each with a play button; recommended ones first and marked so in text.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { Dialog } from "../../components/Dialog";
import { trackTexts as t } from "../../i18n/trackTexts";
import { texts } from "../../i18n/texts";
import { trackApp, type Instrument } from "../../protocol/tracks";
import { app } from "../../protocol/app";
import { trackDialog } from "./state";

const kindOf = (id: string) => id.split("_")[0] ?? "";
// Kinds with one track and no instruments to choose.
const single = new Set(["10", "14", "15"]);

function InstrumentRow(props: { item: Instrument; onAdd: () => void; playable: boolean }) {
  const { item } = props;
  return (
    <li class="choice" style={{ "--chip": item.colour }}>
      {props.playable && (
        <button type="button" class="play" aria-label={t.play(item.name)} onClick={() => void trackApp.preview(item.id)}>
          ▶
        </button>
      )}
      <span class="choice-name chord-chip">{item.name}</span>
      {item.recommended && props.playable && <span class="badge">{t.recommended}</span>}
      {item.isNew && <span class="badge">{texts.newMark}</span>}
      {item.isHit && <span class="badge">{texts.hitMark}</span>}
      <button type="button" class="primary" aria-label={t.add(item.name)} onClick={props.onAdd}>
        {t.add(item.name)}
      </button>
    </li>
  );
}

export function InstrumentChooser() {
  const [kind, setKind] = useState<Instrument | null>(null);
  const [rows, setRows] = useState<Instrument[] | undefined>(undefined);
  const list = useRef<HTMLUListElement>(null);
  // The list replaces the button that was pressed: the focus moves to its first entry.
  useLayoutEffect(() => {
    if (rows) list.current?.querySelector<HTMLElement>("button")?.focus();
  }, [rows]);
  useEffect(() => {
    setRows(undefined);
    void trackApp.instruments(kind ? kindOf(kind.id) : "0").then(setRows);
  }, [kind]);
  const close = () => {
    void app.stopPreview();
    trackDialog.value = null;
  };
  const add = (id: string) => {
    close();
    void trackApp.insert(id);
  };
  const label = kind ? t.instrumentsOf(kind.name) : t.addTrackTitle;
  return (
    <Dialog label={label} onClose={close}>
      {kind && (
        <button type="button" onClick={() => setKind(null)}>
          ← {t.back}
        </button>
      )}
      {rows === undefined ? (
        <p class="dim">{t.loading}</p>
      ) : (
        <ul class="choices" aria-label={label} ref={list}>
          {rows.map((row) =>
            kind ? (
              <InstrumentRow key={row.id} item={row} playable onAdd={() => add(row.id)} />
            ) : (
              <li class="choice" key={row.id}>
                <span class="choice-name">{row.name}</span>
                {single.has(kindOf(row.id)) ? (
                  <button type="button" class="primary" onClick={() => add(`${kindOf(row.id)}_1`)}>
                    {t.add(row.name)}
                  </button>
                ) : (
                  <button type="button" onClick={() => setKind(row)} aria-label={t.instrumentsOf(row.name)}>
                    {row.name} →
                  </button>
                )}
              </li>
            ),
          )}
        </ul>
      )}
    </Dialog>
  );
}
