#!/usr/bin/env bash
# riffbox: starts RiffBox with everything it needs on this machine.
#   riffbox [RiffBoxUI arguments...]
# - builds the default content pack beside the program on first use
#   (packages are rendered when first asked for, so this takes seconds);
# - starts the reference service (riffbox-service) on loopback, unless
#   config.ini beside the program names other servers (RIFFBOX_DB_URL);
# - runs RiffBoxUI and stops the service when the program ends.
# A second start while RiffBox runs only hands its request to the running one.
#
# Environment: RIFFBOX_CONTENT (pack folder, default <program>/content),
# RIFFBOX_SERVICE_DATA (service data, default ~/.local/share/RiffBox/service),
# RIFFBOX_SERVICE_PORT (the port tried first, default 8080: the built-in one).
set -uo pipefail

HERE="$(cd "$(dirname "$(readlink -f "$0")")" && pwd)"
CONFIG="$HERE/config.ini"
PACK="${RIFFBOX_CONTENT:-$HERE/content}"
DATA="${RIFFBOX_SERVICE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/RiffBox/service}"
BUILT_IN_PORT=8080  # what the program uses when config.ini names no server
DEFAULT_PORT="${RIFFBOX_SERVICE_PORT:-$BUILT_IN_PORT}"

say() { echo "riffbox: $*" >&2; }

# The value of KEY in [OPTIONS] of config.ini ("" when missing).
option() {
  [ -f "$CONFIG" ] || return 0
  tr -d '\r' < "$CONFIG" | awk -F= -v key="$1" '
    /^\[/ { inside = (tolower($0) == "[options]") ; next }
    inside { name = $1; gsub(/^[ \t]+|[ \t]+$/, "", name) }
    inside && tolower(name) == tolower(key) { sub(/^[^=]*=/, ""); gsub(/^[ \t]+|[ \t]+$/, ""); print; exit }'
}

# Sets KEY=VALUE in config.ini (the shipped file carries every key).
set_option() {
  sed -i "s|^$1=.*|$1=$2|" "$CONFIG"
}

# A second start: RiffBoxUI holds this lock while it runs.
runtime="${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}/riffbox-$(id -u)}"
lock="$runtime/RiffBox-{7C2F9E41-6B3D-4A8E-B05C-2D91E6F4A738}.lock"
if [ -f "$lock" ] && ! flock -n "$lock" true 2>/dev/null; then
  exec "$HERE/RiffBoxUI" "$@"
fi

# Content pack.
if [ ! -f "$PACK/pattern.dat" ]; then
  if [ ! -x "$HERE/riffbox-contentgen" ]; then
    say "the content pack is missing from $PACK and riffbox-contentgen is not installed beside the program."
    exit 1
  fi
  say "building the default content pack in $PACK (first start only)..."
  # Databases, manifest and starting songs only: the service renders each
  # sound package when it is first asked for.
  if ! "$HERE/riffbox-contentgen" --out "$PACK" --no-prerender >/dev/null; then
    say "the content pack could not be built (see the messages above)."
    exit 1
  fi
fi
for db in pattern.dat event.dat; do
  if [ -f "$PACK/$db" ] && { [ ! -e "$HERE/$db" ] || [ -L "$HERE/$db" ]; }; then
    ln -sfn "$(readlink -f "$PACK/$db")" "$HERE/$db"
  fi
done

# Sound: without a device the program runs silent; say so once, here. Only
# the device output looks for one (a WAV capture or no sound needs none).
sound_output="$(option SoundOutput | tr '[:upper:]' '[:lower:]')"
if [ "$sound_output" = nosound ]; then
  say "sound is turned off in $CONFIG (SoundOutput=nosound); RiffBox runs silent."
elif [ "$sound_output" != wavwriter ] && [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  say "no sound device was found; RiffBox runs silent."
fi

service_pid=""
stop_service() {
  [ -n "$service_pid" ] || return 0
  kill -TERM "$service_pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$service_pid" 2>/dev/null
  wait "$service_pid" 2>/dev/null
  service_pid=""
}
trap stop_service EXIT
trap 'exit 130' INT TERM

# Starts the service on port $1 (0: any free one); sets service_port.
# Returns 2 when the port is taken, 1 on any other failure.
start_service() {
  mkdir -p "$DATA"
  local out="$DATA/service.out" err="$DATA/service.log"
  : > "$out"
  "$HERE/riffbox-service" --content "$PACK" --data "$DATA" --bind 127.0.0.1 --port "$1" --log-level warn \
    > "$out" 2> "$err" &
  service_pid=$!
  for _ in $(seq 100); do
    if grep -q "listening on" "$out" 2>/dev/null; then
      service_port="$(sed -n 's/.*listening on [^:]*:\([0-9]*\).*/\1/p' "$out" | head -n1)"
      return 0
    fi
    if ! kill -0 "$service_pid" 2>/dev/null; then
      wait "$service_pid" 2>/dev/null
      service_pid=""
      grep -q "cannot listen" "$err" && return 2
      say "the service did not start: $(tail -n1 "$err")"
      return 1
    fi
    sleep 0.1
  done
  say "the service did not answer within 10 seconds (log: $err)."
  stop_service
  return 1
}

configured_host="$(option RIFFBOX_DB_URL)"
configured_port="$(option RIFFBOX_PORT)"
managed_port_file="$DATA/launcher-port"
managed_port="$(cat "$managed_port_file" 2>/dev/null || true)"
ours=0
if [ -z "$configured_host" ]; then
  ours=1
elif [ "$configured_host" = "127.0.0.1" ] && [ -n "$managed_port" ] && [ "$configured_port" = "$managed_port" ]; then
  ours=1  # the port a start before this one chose
fi

if [ "$ours" = 1 ]; then
  if timeout 1 bash -c "exec 3<>/dev/tcp/127.0.0.1/$DEFAULT_PORT" 2>/dev/null; then
    status=2  # another program answers there
  else
    start_service "$DEFAULT_PORT"
    status=$?
  fi
  if [ "$status" = 2 ]; then
    say "port $DEFAULT_PORT is in use; the service starts on a free port instead."
    start_service 0 || exit 1
  elif [ "$status" != 0 ]; then
    exit 1
  fi
  if [ "$service_port" = "$BUILT_IN_PORT" ]; then
    # The built-in servers are right: leave config.ini as shipped.
    if [ -n "$configured_host" ]; then
      for key in RIFFBOX_DB_URL RIFFBOX_PUMP_URL RIFFBOX_URL RIFFBOX_EXPORT_URL; do set_option "$key" ""; done
      for key in RIFFBOX_PORT RIFFBOX_PUMP_PORT; do set_option "$key" 0; done
    fi
    rm -f "$managed_port_file"
  else
    set_option RIFFBOX_DB_URL 127.0.0.1
    set_option RIFFBOX_PORT "$service_port"
    set_option RIFFBOX_PUMP_URL 127.0.0.1
    set_option RIFFBOX_PUMP_PORT "$service_port"
    set_option RIFFBOX_URL "127.0.0.1:$service_port"
    set_option RIFFBOX_EXPORT_URL "127.0.0.1:$service_port"
    echo "$service_port" > "$managed_port_file"
  fi
else
  port="${configured_port:-80}"
  [ "$port" = 0 ] && port=$DEFAULT_PORT
  if ! timeout 3 bash -c "exec 3<>/dev/tcp/$configured_host/$port" 2>/dev/null; then
    say "the service configured in $CONFIG ($configured_host:$port) does not answer; start it, or empty RIFFBOX_DB_URL to use the built-in one."
    exit 1
  fi
fi

# The program runs as a child the launcher waits for, so a terminate request
# to the launcher (Ctrl-C, a session ending, `kill`) reaches it: it closes as
# when its window is closed, and its exit code is the launcher's. Forwarded
# as TERM: a shell without job control starts children with SIGINT ignored.
ui_pid=""
forward_quit() { [ -n "$ui_pid" ] && kill -TERM "$ui_pid" 2>/dev/null; }
trap forward_quit INT TERM
"$HERE/RiffBoxUI" "$@" &
ui_pid=$!
# A trapped signal interrupts wait; wait again until the program has ended.
while kill -0 "$ui_pid" 2>/dev/null; do wait "$ui_pid"; done
wait "$ui_pid"
