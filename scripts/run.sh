#!/usr/bin/env bash
# Starts the program from a release build folder.
set -euo pipefail
BUILD="$1"
if [ ! -x "$BUILD/bin/RiffBoxUI" ]; then
  echo "RiffBox: the program itself (RiffBoxUI) is not built yet; the libraries and tools are in $BUILD/bin."
  exit 0
fi
exec "$BUILD/bin/RiffBoxUI" "${@:2}"
