// The chords offered for a part, by rating (the suggestions follow the chord
// of the part before it), each with a play button.
import { useEffect, useState } from "preact/hooks";

import { Dialog } from "../components/Dialog";
import { texts } from "../i18n/texts";
import { app, Rating, type CodeChoice } from "../protocol/app";
import { open } from "./ui";

export function ChordChooser(props: { part: number }) {
  const [rating, setRating] = useState<Rating>(Rating.All);
  const [choices, setChoices] = useState<CodeChoice[] | undefined>(undefined);
  useEffect(() => {
    setChoices(undefined);
    void app.codeChoices(props.part, rating).then(setChoices);
  }, [props.part, rating]);
  const close = () => {
    void app.stopPreview();
    open.value = null;
  };
  return (
    <Dialog label={texts.chordsFor(props.part + 1)} onClose={close}>
      <div class="tabs" role="radiogroup" aria-label="Rating">
        {texts.ratings.map((label, value) => (
          <button
            type="button"
            role="radio"
            aria-checked={rating === value}
            class={rating === value ? "tab selected" : "tab"}
            onClick={() => setRating(value as Rating)}
          >
            {label}
          </button>
        ))}
      </div>
      {choices === undefined ? (
        <p class="dim">{texts.loading}</p>
      ) : (
        <ul class="choices chords" aria-label={texts.chordsFor(props.part + 1)}>
          {choices.map((choice) => (
            <li class="choice" key={choice.codeId}>
              <button type="button" class="play" aria-label={texts.play(choice.chord)} onClick={() => void app.previewCode(choice.codeId)}>
                ▶
              </button>
              <span class="chord-chip" style={{ "--chip": choice.colour.replace(/^0x/, "#") }}>
                {choice.chord}
              </span>
              <button
                type="button"
                class="primary"
                aria-label={texts.choose(choice.chord)}
                onClick={() => {
                  void app.setPartCode(props.part, choice.codeId);
                  close();
                }}
              >
                {texts.choose(choice.chord)}
              </button>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
