// The head of one track row: colour, name (opens the track's menu), tone or
// kind, mute and solo as buttons whose state shows as text as well as
// colour, the effect preset mark and a volume slider.
import { trackTexts as t } from "../../i18n/trackTexts";
import { trackApp } from "../../protocol/tracks";
import type { Track } from "../../store/song";
import { extraOf, recordTrack } from "../../store/tracks";
import { trackDialog } from "./state";

export function TrackHeader(props: { index: number; track: Track }) {
  const { index, track } = props;
  const extra = extraOf(index);
  const name = track.name || track.kind;
  const audible = !(track.kind === "gasa");
  const states: string[] = [];
  if (track.muted) states.push(t.muted);
  if (track.solo) states.push(t.soloed);
  if (extra.fx > 0) states.push("FX");
  if (track.kind === "record" && recordTrack.value === index) states.push(t.recordsHere);
  return (
    <div role="rowheader" class="track-head track-header" style={{ gridRow: index + 2, "--track": track.colour }}
      aria-colindex={1} aria-label={t.headerLabel(name)} onKeyDown={(e) => e.stopPropagation()}>
      <span class="track-swatch" aria-hidden="true" />
      <div class="track-main">
        <button type="button" class="track-name-button" aria-label={t.trackMenu(name)}
          onClick={() => (trackDialog.value = { kind: "menu", track: index })}>
          <span class="track-name">{name}</span>
        </button>
        <span class="track-sub">
          {extra.tone || (track.kind === "general" ? "" : track.kind)}
          {states.map((s) => (
            <span class="badge" key={s}>{s}</span>
          ))}
        </span>
      </div>
      {audible && (
        <div class="track-controls">
          <button type="button" class="ms mute" aria-pressed={track.muted} aria-label={t.mute(name)}
            onClick={() => void trackApp.setMute(index, !track.muted)}>
            M
          </button>
          <button type="button" class="ms solo" aria-pressed={track.solo} aria-label={t.solo(name)}
            onClick={() => void trackApp.setSolo(index, !track.solo)}>
            S
          </button>
          <input type="range" class="track-volume" min={0} max={1000} step={10} value={extra.volume}
            aria-label={t.volume(name)}
            onChange={(e) => void trackApp.setVolume(index, Number((e.target as HTMLInputElement).value))} />
        </div>
      )}
    </div>
  );
}
