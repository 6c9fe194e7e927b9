// The load popup (skin movie 4).
import { render } from "preact";

import { SlotPopup } from "../popups/SlotPopup";
import { startLanguage } from "../i18n/language";
import { connect } from "../protocol";

document.body.classList.add("dialog");
const root = document.createElement("div");
root.id = "app";
root.style.height = "100%";
document.body.append(root);
render(<SlotPopup mode="load" />, root);
connect();
startLanguage();
