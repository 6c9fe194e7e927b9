// The song header's editors: the title (a pencil button opens a field; Enter
// or leaving it sends, Escape keeps the old title), the genre (a list of the
// genres of the song's tempo; the program tells the user what changed) and
// the tempo (the tempos the song's genre offers).
import { useEffect, useRef, useState } from "preact/hooks";

import { language } from "../../i18n/language";
import { mixerTexts as t } from "../../i18n/mixerTexts";
import { texts } from "../../i18n/texts";
import type { TempoChoice } from "../../protocol/app";
import { mixer, type Choice } from "../../protocol/mixer";
import { genre, loadedAt, parts, tempo, title } from "../../store/song";

export function TitleEditor() {
  const [editing, setEditing] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);
  if (!editing) {
    return (
      <button type="button" class="icon-button" aria-label={t.editTitle} disabled={parts.value.length === 0}
        onClick={() => setEditing(true)}>
        <svg aria-hidden="true" viewBox="0 0 24 24" width="18" height="18" fill="currentColor">
          <path d="M3 17.25V21h3.75L17.8 9.94l-3.75-3.75zM20.7 7.04a1 1 0 0 0 0-1.41l-2.34-2.34a1 1 0 0 0-1.41 0l-1.83 1.83 3.75 3.75z" />
        </svg>
      </button>
    );
  }
  const finish = (send: boolean) => {
    const value = field.current?.value.trim() ?? "";
    setEditing(false);
    if (send && value !== "" && value !== title.value) void mixer.setTitle(value);
  };
  return (
    <input ref={field} class="title-field" aria-label={t.titleField} defaultValue={title.value} maxLength={60}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(true);
        else if (e.key === "Escape") finish(false);
      }}
      onBlur={() => finish(true)} />
  );
}

export function GenreChooser() {
  const [genres, setGenres] = useState<Choice[]>([]);
  const loaded = loadedAt.value;
  const lang = language.value;
  useEffect(() => {
    if (parts.value.length > 0) void mixer.genres().then(setGenres);
  }, [loaded, lang, parts.value.length > 0, tempo.value]);
  const current = genres.find((g) => g.name === genre.value)?.id ?? "";
  if (genres.length === 0) return <dd>{genre.value || "–"}</dd>;
  return (
    <dd>
      <select class="genre-select" aria-label={`${texts.genre}: ${t.changeGenre}`} value={current}
        onChange={(e) => void mixer.setGenre((e.target as HTMLSelectElement).value)}>
        {current === "" && <option value="">{genre.value || "–"}</option>}
        {genres.map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
      </select>
    </dd>
  );
}

export function TempoChooser() {
  const [choices, setChoices] = useState<TempoChoice[]>([]);
  const loaded = loadedAt.value;
  const genreName = genre.value;
  const hasSong = parts.value.length > 0;
  const shownFor = useRef(0);
  useEffect(() => {
    if (!hasSong || genreName === "") return;
    let current = true;
    // A new song starts without the last song's tempos.
    if (shownFor.current !== loaded) setChoices([]);
    shownFor.current = loaded;
    void mixer.tempoChoices(genreName).then((found) => {
      // Not found: the genre is not among those of the song's new tempo
      // (or was renamed by a language switch); its tempos are still those.
      if (current && found) setChoices(found);
    });
    return () => {
      current = false;
    };
  }, [loaded, genreName, hasSong]);

  const bpm = tempo.value;
  const selected = choices.find((c) => c.bpm === bpm)?.tempoId ?? "";
  const others = choices.filter((c) => c.bpm !== bpm);
  if (others.length === 0) return <dd>{bpm ? texts.bpm(bpm) : "–"}</dd>;
  return (
    <dd>
      <select class="tempo-select" aria-label={`${texts.tempo}: ${t.changeTempo}`} value={selected}
        onChange={(e) => void mixer.changeTempo((e.target as HTMLSelectElement).value)}>
        {selected === "" && <option value="">{bpm ? texts.bpm(bpm) : "–"}</option>}
        {choices.map((c) => <option key={c.tempoId} value={c.tempoId}>{texts.bpm(c.bpm)}</option>)}
      </select>
    </dd>
  );
}
