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
        <span aria-hidden="true">⏮</span>
      </button>
      <button type="button" class="transport-button primary play" aria-label={isPlaying ? texts.pauseSong : texts.playSong}
        disabled={empty} onClick={togglePlay}>
        <span aria-hidden="true">{isPlaying ? "⏸" : "▶"}</span>
      </button>
      <button type="button" class="transport-button" aria-label={texts.stopSong} disabled={empty} onClick={stop}>
        <span aria-hidden="true">⏹</span>
      </button>
      <button type="button" class="transport-button" aria-label={texts.repeat} aria-pressed={repeat.value}
        onClick={() => void app.setRepeat(!repeat.value)}>
        <span aria-hidden="true">🔁</span>
      </button>
    </div>
  );
}
