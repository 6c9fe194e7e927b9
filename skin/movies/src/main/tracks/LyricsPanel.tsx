// The lyrics of the lyrics track: pick from the library (categories, then
// titles) or write them; saving stores them on the track, and so in the song.
import { useEffect, useState } from "preact/hooks";

import { Dialog } from "../../components/Dialog";
import { trackTexts as t } from "../../i18n/trackTexts";
import { trackApp, type Named } from "../../protocol/tracks";
import { tracks } from "../../store/song";
import { trackDialog } from "./state";

export function LyricsPanel(props: { track: number }) {
  const [categories, setCategories] = useState<Named[] | undefined>(undefined);
  const [titles, setTitles] = useState<Named[] | undefined>(undefined);
  const [category, setCategory] = useState("");
  const [title, setTitle] = useState("");
  const [text, setText] = useState("");
  useEffect(() => {
    void trackApp.trackLyrics(props.track).then((stored) => {
      setTitle(stored.title);
      setText(stored.text);
    });
    void trackApp.lyricCategories().then(setCategories);
  }, [props.track]);
  useEffect(() => {
    if (!category) return;
    setTitles(undefined);
    void trackApp.lyricTitles(category).then(setTitles);
  }, [category]);
  const close = () => (trackDialog.value = null);
  const name = tracks.value[props.track]?.name ?? t.lyrics;
  return (
    <Dialog label={t.lyricsFor(name)} onClose={close} wide>
      <div class="lyrics-panel">
        <section class="lyrics-library" aria-label={t.library}>
          <h3>{t.library}</h3>
          {categories === undefined ? (
            <p class="dim">{t.loading}</p>
          ) : categories.length === 0 ? (
            <p class="notice" role="status">{t.libraryDown}</p>
          ) : (
            <>
              <label class="field">
                {t.categories}
                <select value={category} onChange={(e) => setCategory((e.target as HTMLSelectElement).value)}>
                  <option value="">–</option>
                  {categories.map((c) => (
                    <option key={c.id} value={c.id}>{c.name}</option>
                  ))}
                </select>
              </label>
              {category && titles === undefined && <p class="dim">{t.loading}</p>}
              {titles && titles.length === 0 && <p class="dim">{t.libraryEmpty}</p>}
              {titles && titles.length > 0 && (
                <ul class="choices" aria-label={t.titles}>
                  {titles.map((item) => (
                    <li class="choice" key={item.id}>
                      <span class="choice-name">{item.name}</span>
                      <button
                        type="button"
                        onClick={async () => {
                          const lyric = await trackApp.lyric(item.id);
                          if (!lyric) return;
                          setTitle(lyric.title);
                          setText(lyric.text);
                        }}
                      >
                        {t.useLyrics(item.name)}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </>
          )}
        </section>
        <form
          class="lyrics-edit"
          onSubmit={(e) => {
            e.preventDefault();
            void trackApp.setTrackLyrics(props.track, title, text);
            close();
          }}
        >
          <label class="field">
            {t.lyricsTitle}
            <input value={title} maxLength={40} onInput={(e) => setTitle((e.target as HTMLInputElement).value)} />
          </label>
          <label class="field grow">
            {t.lyricsText}
            <textarea rows={10} value={text} onInput={(e) => setText((e.target as HTMLTextAreaElement).value)} />
          </label>
          <button type="submit" class="primary">{t.saveLyrics}</button>
        </form>
      </div>
    </Dialog>
  );
}
