// The load popup (skin movie 4) and the save popup (skin movie 5): the
// user's server slots with their titles, dates and play times, and song
// files on this computer when the account may use them. Opening a slot or
// a file closes the popup (the program does); a save keeps it open and
// shows the slot's new title.
import { useEffect, useState } from "preact/hooks";

import { accountTexts as t } from "../i18n/accountTexts";
import { account, type SlotEntry } from "../protocol/account";

type Mode = "load" | "save";

function SlotRow(props: { slot: SlotEntry; mode: Mode; current: boolean; onSave: () => void; onDelete: () => void }) {
  const { slot, mode } = props;
  const label = slot.empty ? t.emptySlot : slot.title;
  return (
    <li class={props.current ? "slot current" : slot.empty ? "slot empty" : "slot"}>
      <span class="slot-number">{t.slot(slot.slotNumber || String(slot.position + 1))}</span>
      <span class="slot-title">{label}</span>
      <span class="slot-facts dim">
        {props.current && <span class="badge">{t.current}</span>}
        {!slot.empty && slot.savedOn && <span>{t.savedOn(slot.savedOn)}</span>}
        {!slot.empty && slot.playTime && <span>{t.playTime(slot.playTime)}</span>}
      </span>
      <span class="slot-actions">
        {mode === "load" ? (
          <>
            <button
              type="button"
              class="primary"
              disabled={slot.empty}
              aria-label={t.openSlot(slot.slotNumber, label)}
              onClick={() => void account.loadSlot(slot.position)}
            >
              {t.open}
            </button>
            {!slot.empty && (
              <button type="button" aria-label={t.deleteSlot(slot.slotNumber, label)} onClick={props.onDelete}>
                {t.delete}
              </button>
            )}
          </>
        ) : (
          <button type="button" class="primary" aria-label={t.saveInSlot(slot.slotNumber, slot.empty ? "" : label)} onClick={props.onSave}>
            {t.saveHere}
          </button>
        )}
      </span>
    </li>
  );
}

export function SlotPopup(props: { mode: Mode }) {
  const { mode } = props;
  const [slots, setSlots] = useState<SlotEntry[] | undefined>();
  const [loaded, setLoaded] = useState(-1);
  const [localFiles, setLocalFiles] = useState(false);
  const [quota, setQuota] = useState<{ used: string; total: string } | undefined>();
  const [status, setStatus] = useState("");

  const refresh = async () => {
    const [list, current] = await Promise.all([account.slots(), account.loadedSlot()]);
    setSlots(list);
    setLoaded(current);
    document.body.dataset.state = "ready";
  };

  useEffect(() => {
    void refresh();
    void account.mayUseLocalFiles().then(setLocalFiles);
    if (mode === "save") void account.quota().then(setQuota);
  }, []);

  const save = async (slot: SlotEntry) => {
    setStatus("");
    await account.saveSlot(slot.position);
    const current = await account.loadedSlot();
    await refresh();
    setStatus(String(current) === slot.slotNumber ? t.savedIn(slot.slotNumber) : t.notSaved);
  };
  const remove = async (slot: SlotEntry) => {
    await account.deleteSlot(slot.position);
    await refresh();
  };

  const title = mode === "load" ? t.openTitle : t.saveTitle;
  return (
    <div class="dialog-face slot-popup" role="dialog" aria-labelledby="popup-title">
      <div class="dialog-title spread">
        <h1 class="popup-title" id="popup-title">
          {title}
        </h1>
        <button type="button" aria-label={t.close} onClick={() => void account.endPopup()}>
          ✕
        </button>
      </div>
      <section class="slot-section" aria-label={t.slots}>
        {slots === undefined ? (
          <p class="dim">{t.loading}</p>
        ) : slots.length === 0 ? (
          <p class="dim">{t.noSlots}</p>
        ) : (
          <ul class="slots" aria-label={t.slots}>
            {slots.map((slot) => (
              <SlotRow
                key={slot.position}
                slot={slot}
                mode={mode}
                current={slot.slotNumber !== "" && String(loaded) === slot.slotNumber}
                onSave={() => void save(slot)}
                onDelete={() => void remove(slot)}
              />
            ))}
          </ul>
        )}
      </section>
      <p class="dim popup-status" role="status">
        {status}
      </p>
      <div class="dialog-buttons spread">
        <span class="dim">{quota ? t.quota(quota.used, quota.total) : ""}</span>
        {localFiles && (
          <div class="popup-actions" role="group" aria-label={t.localFiles}>
            {mode === "load" ? (
              <button type="button" onClick={() => void account.loadLocal()}>
                {t.openFile}
              </button>
            ) : (
              <button type="button" onClick={() => void account.saveLocal()}>
                {t.saveFile}
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
