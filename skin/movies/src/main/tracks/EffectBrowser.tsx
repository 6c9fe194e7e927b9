// The effect sounds: groups, kinds, then sounds with a play button and a
// button that places the sound on the effect track at the playhead.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { Dialog } from "../../components/Dialog";
import { trackTexts as t } from "../../i18n/trackTexts";
import { app } from "../../protocol/app";
import { trackApp, type EffectEntry } from "../../protocol/tracks";
import { positionMs } from "../../store/song";
import { trackDialog } from "./state";

export function EffectBrowser(props: { track: number }) {
  const [path, setPath] = useState<EffectEntry[]>([]);
  const [rows, setRows] = useState<EffectEntry[] | undefined>(undefined);
  const list = useRef<HTMLUListElement>(null);
  // The list replaces the button that was pressed: the focus moves to its first entry.
  useLayoutEffect(() => {
    if (rows) list.current?.querySelector<HTMLElement>("button")?.focus();
  }, [rows]);
  const category = path.length ? path[path.length - 1]!.id : "";
  useEffect(() => {
    setRows(undefined);
    void trackApp.effects(category).then(setRows);
  }, [category]);
  const close = () => {
    void app.stopPreview();
    trackDialog.value = null;
  };
  const at = positionMs.value;
  const label = path.length ? `${t.effectSounds}: ${path.map((p) => p.name).join(" / ")}` : t.effectSounds;
  return (
    <Dialog label={label} onClose={close}>
      {path.length > 0 && (
        <button type="button" onClick={() => setPath(path.slice(0, -1))}>
          ← {t.back}
        </button>
      )}
      {rows === undefined ? (
        <p class="dim">{t.loading}</p>
      ) : (
        <ul class="choices" aria-label={label} ref={list}>
          {rows.map((row) => (
            <li class="choice" key={row.id}>
              {row.placeable && (
                <button type="button" class="play" aria-label={t.play(row.name)} onClick={() => void trackApp.previewEffect(row.id)}>
                  ▶
                </button>
              )}
              <span class="choice-name">{row.name}</span>
              {row.placeable ? (
                <button
                  type="button"
                  class="primary"
                  onClick={() => {
                    close();
                    void trackApp.placeEffect(props.track, row.id, at);
                  }}
                >
                  {t.placeAt(row.name, (at / 1000).toFixed(1))}
                </button>
              ) : (
                <button type="button" aria-label={`${row.name} →`} onClick={() => setPath([...path, row])}>
                  {row.name} →
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
