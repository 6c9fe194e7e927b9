// What can be done with one part: insert, duplicate, move, rename, change its
// chord, switch its blocks, delete (the program asks first).
import { useState } from "preact/hooks";

import { Dialog } from "../components/Dialog";
import { texts } from "../i18n/texts";
import { app } from "../protocol/app";
import { movePart, parts } from "../store/song";
import { open } from "./ui";

export function PartMenu(props: { part: number }) {
  const index = props.part;
  const part = parts.value[index];
  const [name, setName] = useState(part?.name ?? "");
  if (!part) return null;
  const close = () => (open.value = null);
  const act = (action: () => unknown) => () => {
    close();
    void action();
  };
  const move = (target: number, before: boolean) => async () => {
    close();
    if ((await app.movePart(target, index, before)) === 1) movePart(index, target, before);
  };
  const count = parts.value.length;
  return (
    <Dialog label={texts.partMenu(index + 1, part.chord)} onClose={close}>
      <div class="menu" role="group" aria-label={texts.partMenu(index + 1, part.chord)}>
        <button type="button" onClick={() => (open.value = { kind: "chords", part: index })}>
          {texts.changeChord}
        </button>
        <button type="button" onClick={act(() => app.insertPart(index, part.codeId, ""))}>
          {texts.insertAfter}
        </button>
        <button type="button" onClick={act(() => app.copyPart(index, index))}>
          {texts.duplicate}
        </button>
        <button type="button" disabled={index === 0} onClick={move(index - 1, true)}>
          {texts.moveLeft}
        </button>
        <button type="button" disabled={index >= count - 1} onClick={move(index + 1, false)}>
          {texts.moveRight}
        </button>
        <button type="button" onClick={act(() => app.setPartBlocksOn(index, true))}>
          {texts.allOn}
        </button>
        <button type="button" onClick={act(() => app.setPartBlocksOn(index, false))}>
          {texts.allOff}
        </button>
        <button type="button" class="danger" onClick={act(() => app.deletePart(index))}>
          {texts.deletePart}
        </button>
      </div>
      <form
        class="rename"
        onSubmit={(e) => {
          e.preventDefault();
          close();
          void app.setPartName(index, name);
        }}
      >
        <label>
          {texts.renameLabel}
          <input value={name} maxLength={20} onInput={(e) => setName((e.target as HTMLInputElement).value)} />
        </label>
        <button type="submit">{texts.rename}</button>
      </form>
    </Dialog>
  );
}
