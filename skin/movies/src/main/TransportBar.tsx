// Play/pause, stop, back to start and repeat. The program pushes nothing when
// a play starts or pauses, so the movie keeps its own playing state for the
// buttons it pressed; the end of a play comes back as Flash_MusicStop (and
// Flash_MusicPlay when repeat starts it again). Space plays and pauses
// wherever the focus is not on a control that Space already operates.
import { useEffect } from "preact/hooks";

import { texts } from "../i18n/texts";
import { app } from "../protocol/app";
import { parts, playing, repeat } from "../store/song";
import { open } from "./ui";

function togglePlay(): void {
  if (parts.value.length === 0) return;
  if (playing.value) {
    playing.value = false;
    void app.pause();
  } else {
    playing.value = true;
    void app.play();
  }
}

function stop(): void {
  playing.value = false;
  void app.stop();
}

const spaceOperates = "button, input, textarea, select, a[href], [role=gridcell], [role=columnheader], [contenteditable]";

function onDocumentKey(e: KeyboardEvent): void {
  if (e.key !== " " || e.defaultPrevented || e.repeat || open.value !== null) return;
  if (e.target instanceof Element && e.target.closest(spaceOperates)) return;
  e.preventDefault();
  togglePlay();
}

// Drawn icons: the media glyphs are missing from many system fonts.
const icon = (path: string) => (
  <svg aria-hidden="true" viewBox="0 0 24 24" width="22" height="22" fill="currentColor"><path d={path} /></svg>
);
const icons = {
  toStart: icon("M6 5h2v14H6zM20 5v14L9 12z"),
  play: icon("M8 5v14l11-7z"),
  pause: icon("M7 5h4v14H7zM13 5h4v14h-4z"),
  stop: icon("M6 6h12v12H6z"),
  repeat: icon("M7 7h10v3l4-4-4-4v3H5v6h2zM17 17H7v-3l-4 4 4 4v-3h12v-6h-2z"),
};

export function TransportBar() {
  useEffect(() => {
    document.addEventListener("keydown", onDocumentKey);
    return () => document.removeEventListener("keydown", onDocumentKey);
  }, []);
  const empty = parts.value.length === 0;
  const isPlaying = playing.value;
  return (
    <div class="transport" role="toolbar" aria-label={texts.transport}>
      <button type="button" class="transport-button" aria-label={texts.toStart} disabled={empty}
        onClick={() => void app.toStart()}>
        {icons.toStart}
      </button>
      <button type="button" class="transport-button primary play" aria-label={isPlaying ? texts.pauseSong : texts.playSong}
        disabled={empty} onClick={togglePlay}>
        {isPlaying ? icons.pause : icons.play}
      </button>
      <button type="button" class="transport-button" aria-label={texts.stopSong} disabled={empty} onClick={stop}>
        {icons.stop}
      </button>
      <button type="button" class="transport-button" aria-label={texts.repeat} aria-pressed={repeat.value}
        onClick={() => void app.setRepeat(!repeat.value)}>
        {icons.repeat}
      </button>
    </div>
  );
}
