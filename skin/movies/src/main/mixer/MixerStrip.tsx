// The mixer strip under the song header: the song's master volume, the
// user's own volume, the master effect preset with its lamp, and the song's
// fade-out, and the program's load meter. Sliders send while they move; the
// program clamps the values.
import { useEffect, useState } from "preact/hooks";

import { mixerTexts as t } from "../../i18n/mixerTexts";
import { language } from "../../i18n/language";
import { mixer, type Choice } from "../../protocol/mixer";
import { cpuUsage, fadeOutBars, masterPreset, songVolume, userVolume } from "../../store/mixer";
import { effectsOn as effectLamp } from "../../store/tracks";
import { loadedAt } from "../../store/song";

function Volume(props: { id: string; label: string; value: number; onInput: (value: number) => void }) {
  return (
    <div class="mixer-control">
      <label for={props.id}>{props.label}</label>
      <input id={props.id} type="range" min={0} max={1000} step={10} value={props.value}
        aria-valuetext={`${Math.round(props.value / 10)}%`}
        onInput={(e) => props.onInput(Number((e.target as HTMLInputElement).value))} />
      <output for={props.id}>{Math.round(props.value / 10)}</output>
    </div>
  );
}

// The machine's load as the program last measured it, with its sound
// system's share in the text.
function LoadMeter() {
  const usage = cpuUsage.value;
  const machine = usage ? Math.round(usage.machine) : 0;
  const sound = usage ? Math.round(usage.sound * 10) / 10 : 0;
  const text = usage ? t.cpuValue(machine, sound) : t.cpuWaiting;
  return (
    <div class="mixer-control cpu-meter">
      <label for="cpu-meter">{t.cpu}</label>
      <meter id="cpu-meter" min={0} max={100} low={60} high={85} optimum={0} value={machine}
        aria-valuetext={text} data-reading={usage ? "yes" : "no"} />
      <output for="cpu-meter">{usage ? `${machine}%` : "–"}</output>
    </div>
  );
}

export function MixerStrip() {
  const [presets, setPresets] = useState<Choice[]>([]);
  // A loaded song brings its own preset and fade-out; a language switch
  // renames the presets.
  const loaded = loadedAt.value;
  const lang = language.value;
  useEffect(() => {
    void mixer.masterPresets().then(setPresets);
    void mixer.masterPreset().then((id) => (masterPreset.value = id));
    void mixer.fadeOut().then((bars) => (fadeOutBars.value = bars));
    void mixer.userMasterVolume().then((volume) => (userVolume.value = volume));
  }, [loaded, lang]);

  const preset = masterPreset.value;
  return (
    <section class="mixer-strip" aria-label={t.mixer}>
      <Volume id="song-volume" label={t.songVolume} value={songVolume.value} onInput={(volume) => {
        songVolume.value = volume;
        void mixer.setMasterVolume(volume);
      }} />
      <Volume id="user-volume" label={t.myVolume} value={userVolume.value} onInput={(volume) => {
        userVolume.value = volume;
        void mixer.setUserMasterVolume(volume);
      }} />
      <div class="mixer-control">
        <label for="master-effect">{t.masterEffect}</label>
        <select id="master-effect" value={preset === "" ? "0" : preset} onChange={(e) => {
          const id = (e.target as HTMLSelectElement).value;
          masterPreset.value = id;
          void mixer.setMasterPreset(id);
        }}>
          <option value="0">{t.noEffect}</option>
          {presets.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <span class="effect-lamp" data-on={effectLamp.value}>{effectLamp.value ? t.effectOn : t.effectOff}</span>
      </div>
      <div class="mixer-control">
        <label for="fade-out">{t.fadeOut}</label>
        <select id="fade-out" value={String(fadeOutBars.value)} onChange={(e) => {
          void mixer.setFadeOut(Number((e.target as HTMLSelectElement).value)).then((bars) => (fadeOutBars.value = bars));
        }}>
          {[0, 1, 2, 3, 4, 5, 6, 7, 8].map((bars) => <option key={bars} value={String(bars)}>{t.fadeBars(bars)}</option>)}
        </select>
      </div>
      <LoadMeter />
    </section>
  );
}
