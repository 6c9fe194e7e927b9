// The blocks that fit one cell, each with a play button; choosing one puts
// it in the cell (the program pushes the cell's new state).
import { useEffect, useState } from "preact/hooks";

import { Dialog } from "../components/Dialog";
import { texts } from "../i18n/texts";
import { app, type BlockChoice } from "../protocol/app";
import { tracks } from "../store/song";
import { open } from "./ui";

export function BlockChooser(props: { track: number; part: number }) {
  const [choices, setChoices] = useState<BlockChoice[] | undefined>(undefined);
  useEffect(() => {
    void app.blockChoices(props.track, props.part).then(setChoices);
  }, [props.track, props.part]);
  const trackName = tracks.value[props.track]?.name ?? "";
  const close = () => {
    void app.stopPreview();
    open.value = null;
  };
  const choose = (blockId: string) => {
    void app.setBlock(props.track, props.part, blockId);
    close();
  };
  return (
    <Dialog label={texts.blocksFor(trackName, props.part + 1)} onClose={close}>
      {choices === undefined ? (
        <p class="dim">{texts.loading}</p>
      ) : (
        <ul class="choices" aria-label={texts.blocksFor(trackName, props.part + 1)}>
          <li class="choice">
            <span class="choice-name">{texts.off}</span>
            <button type="button" onClick={() => choose("0")} aria-label={texts.choose(texts.off)}>
              {texts.choose(texts.off)}
            </button>
          </li>
          {choices.map((choice) => (
            <li class="choice" key={choice.blockId}>
              <button
                type="button"
                class="play"
                aria-label={texts.play(choice.name)}
                onClick={() => void app.previewBlock(props.track, props.part, choice.blockId)}
              >
                ▶
              </button>
              <span class="choice-name">{choice.name}</span>
              {choice.isNew && <span class="badge">{texts.newMark}</span>}
              {choice.isHit && <span class="badge">{texts.hitMark}</span>}
              <button type="button" class="primary" onClick={() => choose(choice.blockId)} aria-label={texts.choose(choice.name)}>
                {texts.choose(choice.name)}
              </button>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
