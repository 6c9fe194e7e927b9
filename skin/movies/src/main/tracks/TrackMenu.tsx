// Everything about one track: its instrument and tone (each with a play
// button), its effect preset, name, copy, move, blocks on/off and delete;
// record tracks add the recording choices, effect tracks the sound browser
// and the lyrics track its lyrics.
import { useEffect, useState } from "preact/hooks";

import { Dialog } from "../../components/Dialog";
import { trackTexts as t } from "../../i18n/trackTexts";
import { app } from "../../protocol/app";
import { trackApp, type Instrument, type Tone } from "../../protocol/tracks";
import { tracks } from "../../store/song";
import { extraOf, setTrackFx, trackDeleted, trackMoved } from "../../store/tracks";
import { trackDialog } from "./state";

export function TrackMenu(props: { track: number }) {
  const index = props.track;
  const track = tracks.value[index];
  const extra = extraOf(index);
  const [instruments, setInstruments] = useState<Instrument[]>([]);
  const [tones, setTones] = useState<Tone[]>([]);
  const [presets, setPresets] = useState<Array<{ name: string; id: number }>>([]);
  const [fx, setFx] = useState(extra.fx);
  const [channels, setChannels] = useState(0);
  const [name, setName] = useState(track?.name ?? "");
  const kind = track?.kind ?? "";
  const instrument = kind !== "effect" && kind !== "record" && kind !== "gasa";
  useEffect(() => {
    if (instrument) {
      void trackApp.instrumentsForChange(index).then(setInstruments);
      void trackApp.tones(index).then(setTones);
    }
    if (kind !== "gasa") {
      void trackApp.presets().then(setPresets);
      void trackApp.preset(index).then(setFx);
    }
    if (kind === "record") void trackApp.channels(index).then(setChannels);
  }, [index, kind]);
  if (!track) return null;
  const label = t.trackMenu(track.name || kind);
  const close = () => {
    void app.stopPreview();
    trackDialog.value = null;
  };
  const act = (action: () => unknown) => () => {
    close();
    void action();
  };
  const move = (target: number, before: boolean) => async () => {
    close();
    if ((await trackApp.move(target, index, before)) === 1) trackMoved(index, target, before);
  };
  const count = tracks.value.length;
  return (
    <Dialog label={label} onClose={close} wide>
      <div class="track-menu">
        {instrument && (
          <section aria-label={t.changeInstrument}>
            <h3>{t.changeInstrument}</h3>
            <ul class="choices compact" aria-label={t.changeInstrument}>
              {instruments.map((item) => (
                <li class="choice" key={item.id}>
                  <button type="button" class="play" aria-label={t.play(item.name)} onClick={() => void trackApp.preview(item.id)}>
                    ▶
                  </button>
                  <span class="choice-name">{item.name}</span>
                  {item.recommended && <span class="badge">{t.recommended}</span>}
                  <button type="button" aria-label={t.use(item.name)} onClick={act(() => trackApp.change(index, item.id))}>
                    {t.use(item.name)}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        )}
        {instrument && tones.length > 0 && (
          <section aria-label={t.tone}>
            <h3>{t.tone}</h3>
            <ul class="choices compact" aria-label={t.tone}>
              {tones.map((tone) => (
                <li class={tone.name === extra.tone ? "choice picked" : "choice"} key={tone.position}>
                  <button type="button" class="play" aria-label={t.play(tone.name)} onClick={() => void trackApp.previewTone(tone.position)}>
                    ▶
                  </button>
                  <span class="choice-name">{tone.display || tone.name}</span>
                  {tone.name === extra.tone && <span class="badge">{t.current}</span>}
                  <button type="button" aria-label={`${t.tone}: ${t.use(tone.name)}`} onClick={act(() => trackApp.setTone(index, tone.position))}>
                    {t.use(tone.name)}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        )}
        {kind !== "gasa" && (
          <label class="field">
            {t.trackEffect}
            <select
              value={String(fx)}
              onChange={(e) => {
                const id = Number((e.target as HTMLSelectElement).value);
                setFx(id);
                setTrackFx(index, id);
                void trackApp.setPreset(index, id);
              }}
            >
              <option value="0">{t.noEffect}</option>
              {presets.map((p) => (
                <option key={p.id} value={String(p.id)}>{p.name}</option>
              ))}
            </select>
          </label>
        )}
        {kind === "effect" && (
          <button type="button" onClick={() => (trackDialog.value = { kind: "effects", track: index })}>{t.addSound}</button>
        )}
        {kind === "gasa" && (
          <button type="button" onClick={() => (trackDialog.value = { kind: "lyrics", track: index })}>{t.lyrics}</button>
        )}
        {kind === "record" && (
          <div class="menu" role="group" aria-label={t.recordHere}>
            <button type="button" onClick={act(() => trackApp.useForRecording(index))}>{t.recordHere}</button>
            <button type="button" aria-pressed={channels === 1} onClick={act(() => trackApp.setChannels(index, 1))}>{t.mono}</button>
            <button type="button" aria-pressed={channels === 2} onClick={act(() => trackApp.setChannels(index, 2))}>{t.stereo}</button>
            <button type="button" disabled={!extra.take} onClick={act(() => trackApp.deleteTake(index))}>{t.deleteTake}</button>
          </div>
        )}
        <div class="menu" role="group" aria-label={label}>
          {instrument && <button type="button" onClick={act(() => trackApp.copy(index))}>{t.copy}</button>}
          <button type="button" disabled={index === 0} onClick={move(index - 1, true)}>{t.moveUp}</button>
          <button type="button" disabled={index >= count - 1} onClick={move(index + 1, false)}>{t.moveDown}</button>
          {instrument && <button type="button" onClick={act(() => trackApp.setBlocksOn(index, true))}>{t.allOn}</button>}
          {instrument && <button type="button" onClick={act(() => trackApp.setBlocksOn(index, false))}>{t.allOff}</button>}
          <button
            type="button"
            class="danger"
            onClick={async () => {
              close();
              if ((await trackApp.remove(index)) === 1) trackDeleted(index);
            }}
          >
            {t.delete}
          </button>
        </div>
        <form
          class="rename"
          onSubmit={(e) => {
            e.preventDefault();
            close();
            void trackApp.rename(index, name);
          }}
        >
          <label>
            {t.renameLabel}
            <input value={name} maxLength={20} onInput={(e) => setName((e.target as HTMLInputElement).value)} />
          </label>
          <button type="submit">{t.rename}</button>
        </form>
      </div>
    </Dialog>
  );
}
