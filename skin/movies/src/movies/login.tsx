// The login movie (skin movie 2).
import { render } from "preact";

import { Login } from "../popups/Login";
import { startLanguage } from "../i18n/language";
import { connect } from "../protocol";

document.body.classList.add("dialog");
const root = document.createElement("div");
root.id = "app";
root.style.height = "100%";
document.body.append(root);
render(<Login />, root);
connect();
startLanguage();
