// The state of the movie's link to the program.
import { signal } from "@preact/signals";

import type { ConnectionState } from "../protocol";

export const connection = signal<ConnectionState>("connecting");
