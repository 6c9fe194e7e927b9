// Record: starts a take on the record track (the program asks what it needs
// to, and plays the song under the take) or ends the running one.
import { mixerTexts as t } from "../../i18n/mixerTexts";
import { mixer } from "../../protocol/mixer";
import { parts } from "../../store/song";

export function RecordButton() {
  return (
    <button type="button" class="transport-button record" aria-label={t.record} disabled={parts.value.length === 0}
      onClick={() => void mixer.record()}>
      <svg aria-hidden="true" viewBox="0 0 24 24" width="22" height="22" fill="currentColor"><circle cx="12" cy="12" r="7" /></svg>
    </button>
  );
}
