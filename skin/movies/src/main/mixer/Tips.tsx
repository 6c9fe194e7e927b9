// Tips: with the tips option on, the control the pointer rests on (or the
// keyboard moves to) says what it is in a small balloon under it, taken from
// the control's own label. The program keeps the option; the movie reads it
// at start and the options screen switches it.
import { useEffect, useState } from "preact/hooks";

import { mixer } from "../../protocol/mixer";
import { tipsOn } from "../../store/mixer";

const kControls = "button, select, input, meter, [role=slider], [role=gridcell], [role=columnheader]";
const kRestMs = 500;

export function startTips(): void {
  void mixer
    .tipsOn()
    .then((on) => (tipsOn.value = on))
    .catch(() => undefined);
}

export function switchTips(on: boolean): Promise<unknown> {
  tipsOn.value = on;
  return mixer.setTips(on);
}

// What a control is called: its aria-label, else its label elements, else
// its own text.
function nameOf(control: Element): string {
  const label = control.getAttribute("aria-label");
  if (label) return label.trim();
  const labels = (control as HTMLInputElement).labels;
  if (labels && labels.length > 0) return Array.from(labels, (l) => l.textContent ?? "").join(" ").trim();
  return (control.textContent ?? "").trim();
}

interface Tip {
  text: string;
  left: number;
  top: number;
}

function tipFor(target: EventTarget | null): Tip | undefined {
  const control = target instanceof Element ? target.closest(kControls) : null;
  if (!control || control.closest(".tip-balloon")) return undefined;
  const text = nameOf(control);
  if (text === "") return undefined;
  const box = control.getBoundingClientRect();
  const left = Math.max(4, Math.min(box.left, window.innerWidth - 260));
  return { text, left, top: box.bottom + 6 };
}

export function TipBalloon() {
  const [tip, setTip] = useState<Tip | undefined>();
  const on = tipsOn.value;
  useEffect(() => {
    setTip(undefined);
    if (!on) return;
    let timer: number | undefined;
    const later = (next: Tip | undefined) => {
      window.clearTimeout(timer);
      timer = window.setTimeout(() => setTip(next), kRestMs);
    };
    const hide = () => {
      window.clearTimeout(timer);
      setTip(undefined);
    };
    const over = (e: PointerEvent) => {
      const next = tipFor(e.target);
      if (next) later(next);
      else hide();
    };
    const focus = (e: FocusEvent) => {
      // Keyboard moves only: a click's focus already has the pointer's tip.
      if (e.target instanceof Element && e.target.matches(":focus-visible")) {
        const next = tipFor(e.target);
        if (next) setTip(next);
      }
    };
    const key = (e: KeyboardEvent) => e.key === "Escape" && hide();
    document.addEventListener("pointerover", over);
    document.addEventListener("pointerdown", hide);
    document.addEventListener("focusin", focus);
    document.addEventListener("focusout", hide);
    document.addEventListener("keydown", key);
    window.addEventListener("scroll", hide, true);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("pointerover", over);
      document.removeEventListener("pointerdown", hide);
      document.removeEventListener("focusin", focus);
      document.removeEventListener("focusout", hide);
      document.removeEventListener("keydown", key);
      window.removeEventListener("scroll", hide, true);
    };
  }, [on]);
  if (!on || !tip) return null;
  return (
    <div class="tip-balloon" role="tooltip" style={{ left: `${tip.left}px`, top: `${tip.top}px` }}>
      {tip.text}
    </div>
  );
}
