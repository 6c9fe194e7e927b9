// The message dialog's face, shared by the message movie and the recording
// notice: it asks the program for the text and the type, shows the buttons
// of that type and answers with the button pressed. Only the answer closes
// the dialog (the program does); Enter on the dialog itself does nothing
// here, and a focused button answers with Enter or Space as buttons do.
import { installDialogKeys, invoke, invokeNumber, invokeString } from "./protocol";

// The answers App_SetMessageBoxResult understands.
export type Answer = "OK" | "YES" | "NO" | "CANCEL" | "CLOSE";

interface ButtonLayout {
  answer: Answer;
  labelKey: string;
  fallback: string;
}

const ok: ButtonLayout = { answer: "OK", labelKey: "M_BTN_OK", fallback: "OK" };
const yes: ButtonLayout = { answer: "YES", labelKey: "M_BTN_YES", fallback: "Yes" };
const no: ButtonLayout = { answer: "NO", labelKey: "M_BTN_NO", fallback: "No" };
const cancel: ButtonLayout = { answer: "CANCEL", labelKey: "M_BTN_CANCEL", fallback: "Cancel" };
const close: ButtonLayout = { answer: "CLOSE", labelKey: "M_BTN_CLOSE", fallback: "Close" };

interface TypeLayout {
  kind: "info" | "question" | "error" | "notice";
  icon: string;
  titleKey: string;
  title: string;
  buttons: ButtonLayout[];
}

// Message types: 1 information, 2 yes/no question, 3 error, 4 notice,
// 5 yes/no/cancel, 6 OK/cancel, 7 the daily notice (OK keeps it, Close
// dismisses it). Any other type is a plain message with OK.
export function typeLayout(type: number): TypeLayout {
  switch (type) {
    case 2:
      return { kind: "question", icon: "?", titleKey: "M_TITLE_QUESTION", title: "Question", buttons: [yes, no] };
    case 3:
      return { kind: "error", icon: "!", titleKey: "M_TITLE_ERROR", title: "Something went wrong", buttons: [ok] };
    case 4:
      return { kind: "notice", icon: "i", titleKey: "M_TITLE_NOTICE", title: "Notice", buttons: [ok] };
    case 5:
      return { kind: "question", icon: "?", titleKey: "M_TITLE_QUESTION", title: "Question", buttons: [yes, no, cancel] };
    case 6:
      return { kind: "question", icon: "?", titleKey: "M_TITLE_QUESTION", title: "Question", buttons: [ok, cancel] };
    case 7:
      return { kind: "notice", icon: "i", titleKey: "M_TITLE_NOTICE", title: "Notice", buttons: [ok, close] };
    default:
      return { kind: "info", icon: "i", titleKey: "M_TITLE_MESSAGE", title: "Message", buttons: [ok] };
  }
}

// A catalog text in the program's language, or the built-in one.
async function languageText(key: string, fallback: string): Promise<string> {
  try {
    const text = (await invokeString("App_GetLanguageText", key)).trim();
    return text || fallback;
  } catch {
    return fallback;
  }
}

// `defaultKey` names the catalog text shown when the program has none, in its
// language (`defaultText` where the catalog lacks it).
export async function showMessageDialog(options: { defaultKey?: string; defaultText?: string } = {}): Promise<void> {
  document.body.classList.add("dialog");
  const face = document.createElement("section");
  face.className = "dialog-face";
  face.tabIndex = -1;
  face.setAttribute("role", "alertdialog");
  face.setAttribute("aria-labelledby", "dialog-title");
  face.setAttribute("aria-describedby", "dialog-text");
  face.innerHTML = `
    <h1 class="dialog-title" id="dialog-title"><span class="dialog-icon" aria-hidden="true"></span><span class="dialog-title-text"></span></h1>
    <p class="dialog-text" id="dialog-text"></p>
    <div class="dialog-buttons"></div>`;
  document.body.append(face);

  const [text, type] = await Promise.all([invokeString("App_GetMessageBoxText"), invokeNumber("App_GetMessageBoxType")]);
  const plan = typeLayout(type);
  const title = await languageText(plan.titleKey, plan.title);
  const labels = await Promise.all(plan.buttons.map((b) => languageText(b.labelKey, b.fallback)));
  const fallback = options.defaultText ?? "";
  const shown = text || (options.defaultKey ? await languageText(options.defaultKey, fallback) : fallback);

  const icon = face.querySelector<HTMLElement>(".dialog-icon")!;
  icon.textContent = plan.icon;
  icon.dataset.kind = plan.kind;
  face.querySelector(".dialog-title-text")!.textContent = title;
  face.querySelector(".dialog-text")!.textContent = shown;
  const row = face.querySelector<HTMLElement>(".dialog-buttons")!;
  const buttons = plan.buttons.map((button, i) => {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = labels[i];
    element.dataset.answer = button.answer;
    if (i === 0) element.classList.add("primary");
    element.addEventListener("click", () => {
      for (const b of buttons) b.disabled = true;
      void invoke("App_SetMessageBoxResult", button.answer).catch(() => {
        for (const b of buttons) b.disabled = false;
      });
    });
    return element;
  });
  row.append(...buttons);
  installDialogKeys(() => buttons.find((b) => b.dataset.answer === "CANCEL"));
  document.body.dataset.messageType = String(type);
  document.body.dataset.state = "ready";
  face.focus();
}
