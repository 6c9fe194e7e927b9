// The main movie: the song header on top, the grid below, and whichever
// chooser is open over them.
import { texts } from "../i18n/texts";
import { app } from "../protocol/app";
import { AccountBar } from "./AccountBar";
import { BlockChooser } from "./BlockChooser";
import { ChordChooser } from "./ChordChooser";
import { ExportButton, ExportPanel } from "./export/ExportPanel";
import { Grid } from "./Grid";
import { PartMenu } from "./PartMenu";
import { SongHeader } from "./SongHeader";
import { TransportBar } from "./TransportBar";
import { parts, tracks } from "../store/song";
import { open } from "./ui";
import { AddTrackButton, TrackDialogs } from "./tracks/TrackDialogs";
import { UndoButtons } from "./undo/UndoButtons";
import { MixerStrip } from "./mixer/MixerStrip";
import { OptionsButton, OptionsPanel } from "./mixer/OptionsPanel";
import { RecordButton } from "./mixer/RecordButton";
import { TimeRuler } from "./mixer/TimeRuler";
import { TipBalloon } from "./mixer/Tips";
import { optionsOpen } from "../store/mixer";

export function App() {
  const shown = open.value;
  return (
    <div class="main-frame">
      <SongHeader
        actions={
          <>
            <TransportBar />
            <AddTrackButton />
            <UndoButtons />
            <RecordButton />
            <OptionsButton />
            <AccountBar />
            <button type="button" onClick={() => void app.clearAllBlocks()}>
              {texts.clearAll}
            </button>
            <ExportButton disabled={parts.value.length === 0 || tracks.value.length === 0} />
          </>
        }
      />
      <MixerStrip />
      <TimeRuler />
      <main class="workspace">
        <Grid />
      </main>
      {shown?.kind === "blocks" && <BlockChooser track={shown.track} part={shown.part} />}
      {shown?.kind === "chords" && <ChordChooser part={shown.part} />}
      {shown?.kind === "part" && <PartMenu part={shown.part} />}
      <TrackDialogs />
      <ExportPanel />
      {optionsOpen.value && <OptionsPanel />}
      <TipBalloon />
    </div>
  );
}
