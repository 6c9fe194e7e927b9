// A dialog inside a movie: a labelled modal panel that takes the focus when
// it opens, closes on Escape and gives the focus back when it closes.
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

import { texts } from "../i18n/texts";

export function Dialog(props: { label: string; onClose: () => void; children: ComponentChildren; wide?: boolean }) {
  const panel = useRef<HTMLDivElement>(null);
  // Layout effect: the focus is inside before the next key press is handled,
  // so an Escape typed right after opening closes this dialog.
  useLayoutEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    panel.current?.querySelector<HTMLElement>("button, [tabindex='0'], input")?.focus();
    return () => before?.focus?.();
  }, []);
  return (
    <div class="overlay" onClick={(e) => e.target === e.currentTarget && props.onClose()}>
      <div
        ref={panel}
        class={props.wide ? "panel chooser wide" : "panel chooser"}
        role="dialog"
        aria-modal="true"
        aria-label={props.label}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            props.onClose();
          }
        }}
      >
        <div class="chooser-head">
          <h2>{props.label}</h2>
          <button type="button" onClick={props.onClose} aria-label={texts.close}>
            ✕
          </button>
        </div>
        {props.children}
      </div>
    </div>
  );
}
