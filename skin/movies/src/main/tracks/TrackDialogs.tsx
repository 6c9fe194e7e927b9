// The open track dialog, if any, and the button that adds a track.
import { trackTexts as t } from "../../i18n/trackTexts";
import { EffectBrowser } from "./EffectBrowser";
import { InstrumentChooser } from "./InstrumentChooser";
import { LyricsPanel } from "./LyricsPanel";
import { trackDialog } from "./state";
import { TrackMenu } from "./TrackMenu";

export function TrackDialogs() {
  const shown = trackDialog.value;
  if (shown?.kind === "add") return <InstrumentChooser />;
  if (shown?.kind === "menu") return <TrackMenu track={shown.track} />;
  if (shown?.kind === "effects") return <EffectBrowser track={shown.track} />;
  if (shown?.kind === "lyrics") return <LyricsPanel track={shown.track} />;
  return null;
}

export function AddTrackButton() {
  return (
    <button type="button" onClick={() => (trackDialog.value = { kind: "add" })}>
      + {t.addTrack}
    </button>
  );
}
