// The options screen: language, default folder, preview volume, effect snap,
// recording offset, tips and the keyboard shortcuts. Every change goes to the
// program at once; the values shown are the program's.
import { useLayoutEffect, useRef, useState } from "preact/hooks";

import { Language, language } from "../../i18n/language";
import { mixerTexts as t } from "../../i18n/mixerTexts";
import { mixer } from "../../protocol/mixer";
import { delayMeasurement, optionsOpen, tipsOn } from "../../store/mixer";
import { parseShortcuts, shortcuts } from "./shortcuts";
import { switchTips } from "./Tips";

// Effect sounds snap to a grid of this many steps per bar (0: anywhere).
const snapSteps = [0, 1, 2, 4, 8, 16];

// The offered steps, with a stored value the list lacks (set by hand in the
// settings file) as an entry of its own so the choice shown is the real one.
// Zero or less does not snap: it shows as free.
function snapChoices(stored: number): number[] {
  if (stored <= 0 || snapSteps.includes(stored)) return snapSteps;
  return [...snapSteps, stored].sort((a, b) => a - b);
}

export function OptionsButton() {
  return (
    <button type="button" class="options-button" aria-haspopup="dialog" onClick={() => (optionsOpen.value = true)}>
      {t.options}
    </button>
  );
}

// Measuring the recording delay: the program plays clicks and listens; the
// offset it finds is offered, and kept only when the user takes it.
function DelayMeasure(props: { onUse: (offset: number) => void }) {
  const m = delayMeasurement.value;
  const status = m.state === "running" ? t.measuring : m.state === "found" ? t.measured(m.offset)
    : m.state === "unheard" ? t.notHeard : m.state === "busy" ? t.measureBusy : "";
  return (
    <div class="measure-delay">
      <button type="button" disabled={m.state === "running"} onClick={() => {
        delayMeasurement.value = { state: "running" };
        void mixer.measureDelay().then((started) => {
          if (!started) delayMeasurement.value = { state: "busy" };
        });
      }}>{t.measureDelay}</button>
      <span role="status" class="dim">{status}</span>
      {m.state === "found" && (
        <button type="button" onClick={() => {
          props.onUse(m.offset);
          delayMeasurement.value = { state: "idle" };
        }}>{t.useMeasured}</button>
      )}
    </div>
  );
}

export function OptionsPanel() {
  const [folder, setFolder] = useState("");
  const [preview, setPreview] = useState(100);
  const [snap, setSnap] = useState(0);
  const [offset, setOffset] = useState(0);
  const panel = useRef<HTMLDivElement>(null);
  const refresh = () => {
    void mixer.defaultFolder().then(setFolder);
    void mixer.previewVolume().then((volume) => setPreview(Math.round(volume / 10)));
    void mixer.snap().then(setSnap);
    void mixer.recordingOffset().then(setOffset);
    void mixer.tipsOn().then((on) => (tipsOn.value = on));
    // The list read at start may have been missed (a program still starting).
    if (shortcuts.value.length === 0)
      void mixer.shortcutList().then((text) => (shortcuts.value = parseShortcuts(text)));
  };
  useLayoutEffect(() => {
    refresh();
    panel.current?.querySelector<HTMLElement>("select, input, button")?.focus();
  }, []);
  const close = () => (optionsOpen.value = false);
  const lang = language.value;
  const describe = (s: { kor: string; eng: string; jpn: string }) =>
    (lang === Language.Korean ? s.kor : lang === Language.Japanese ? s.jpn : s.eng) || s.eng;

  return (
    <div class="overlay" onKeyDown={(e) => e.key === "Escape" && close()}>
      <div ref={panel} class="panel options" role="dialog" aria-modal="true" aria-labelledby="options-title">
        <div class="chooser-head">
          <h2 id="options-title">{t.optionsTitle}</h2>
          <button type="button" class="primary" onClick={close}>{t.done}</button>
        </div>
        <div class="options-grid">
          <label for="option-language">{t.languageLabel}</label>
          <select id="option-language" value={String(lang)} onChange={(e) => {
            void mixer.setLanguage(Number((e.target as HTMLSelectElement).value));
          }}>
            {t.languages.map((name, i) => <option key={i} value={String(i)} lang={["ko", "en", "ja"][i]}>{name}</option>)}
          </select>

          <span id="option-folder-label">{t.folder}</span>
          <div class="option-folder" role="group" aria-labelledby="option-folder-label">
            <code>{folder}</code>
            <button type="button" onClick={() => void mixer.changeDefaultFolder().then(refresh)}>{t.changeFolder}</button>
            <small class="dim">{t.folderNote}</small>
          </div>

          <label for="option-preview">{t.previewVolume}</label>
          <div class="option-range">
            <input id="option-preview" type="range" min={0} max={100} value={preview}
              onInput={(e) => {
                const value = Number((e.target as HTMLInputElement).value);
                setPreview(value);
                void mixer.setPreviewVolume(value);
              }} />
            <output for="option-preview">{preview}</output>
          </div>

          <label for="option-snap">{t.snap}</label>
          <select id="option-snap" value={String(Math.max(snap, 0))} onChange={(e) => {
            const value = Number((e.target as HTMLSelectElement).value);
            setSnap(value);
            void mixer.setSnap(value);
          }}>
            {snapChoices(snap).map((steps) => <option key={steps} value={String(steps)}>{t.snapStep(steps)}</option>)}
          </select>

          <label for="option-offset">{t.recordingOffset}</label>
          <div>
            <input id="option-offset" type="number" min={-2000} max={2000} step={10} value={offset}
              aria-describedby="option-offset-hint"
              onChange={(e) => {
                const value = Math.round(Number((e.target as HTMLInputElement).value) || 0);
                void mixer.setRecordingOffset(value).then(() => mixer.recordingOffset()).then(setOffset);
              }} />
            <small id="option-offset-hint" class="dim">{t.recordingOffsetHint}</small>
            <DelayMeasure onUse={(value) =>
              void mixer.setRecordingOffset(value).then(() => mixer.recordingOffset()).then(setOffset)} />
          </div>

          <label for="option-tips">{t.tips}</label>
          <div>
            <input id="option-tips" type="checkbox" checked={tipsOn.value} aria-describedby="option-tips-hint"
              onChange={(e) => void switchTips((e.target as HTMLInputElement).checked)} />
            <small id="option-tips-hint" class="dim">{t.tipsHint}</small>
          </div>
        </div>
        <h3>{t.shortcuts}</h3>
        {shortcuts.value.length === 0 ? <p class="dim">{t.noShortcuts}</p> : (
          <dl class="shortcut-list">
            {shortcuts.value.map((s) => (
              <div key={s.key}><dt><kbd>{s.key}</kbd></dt><dd>{describe(s)}</dd></div>
            ))}
          </dl>
        )}
      </div>
    </div>
  );
}
