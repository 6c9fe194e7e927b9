// The new-song popup (skin movie 3).
import { render } from "preact";

import { NewSong } from "../popups/NewSong";
import { startLanguage } from "../i18n/language";
import { connect } from "../protocol";

document.body.classList.add("dialog");
const root = document.createElement("div");
root.id = "app";
root.style.height = "100%";
document.body.append(root);
render(<NewSong />, root);
connect();
startLanguage();
