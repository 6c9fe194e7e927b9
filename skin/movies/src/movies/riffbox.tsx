// The main movie (skin movie 0).
import { render } from "preact";

import { App } from "../main/App";
import { connection } from "../main/connection";
import { connect } from "../protocol";
import { registerSongPushes } from "../store/song";

registerSongPushes();
const root = document.createElement("div");
root.id = "app";
document.body.append(root);
render(<App />, root);
connect((state) => (connection.value = state));
