#!/usr/bin/env bash
# `make run`: the release build is done; the riffbox launcher beside the
# program builds the content pack when missing, starts the reference
# service and the program, and stops the service when the program ends.
set -euo pipefail
BUILD="$1"
exec "$BUILD/bin/riffbox" "${@:2}"
