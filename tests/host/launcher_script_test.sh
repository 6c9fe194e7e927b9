#!/usr/bin/env bash
# The riffbox launcher script over a real riffbox-service: a taken port, a
# configured service that does not answer, a missing pack, a second start.
# The program itself is a stand-in that reports what it was given and
# whether the service answers at the address config.ini names.
#   launcher_script_test.sh BIN_DIR
set -uo pipefail
BIN="$(cd "$1" && pwd)"
T="$(mktemp -d)"
blocker=""
cleanup() {
  [ -n "$blocker" ] && kill "$blocker" 2>/dev/null && wait "$blocker" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
failures=0
passes=0
check() {  # check NAME CONDITION...
  local name="$1"; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
contains() { grep -qF -- "$2" <<< "$1"; }

prog="$T/prog"
mkdir -p "$prog" "$T/pack" "$T/run"
chmod 700 "$T/run"
cp "$BIN/riffbox" "$BIN/config.ini" "$prog/"
ln -s "$BIN/riffbox-service" "$prog/riffbox-service"
: > "$T/pack/pattern.dat"
cat > "$prog/RiffBoxUI" <<'STUB'
#!/usr/bin/env bash
here="$(dirname "$0")"
port="$(tr -d '\r' < "$here/config.ini" | sed -n 's/^RIFFBOX_PORT=//p')"
[ "$port" = 0 ] && port=8080
if exec 3<>"/dev/tcp/127.0.0.1/$port"; then echo "stub: service answers on $port"; fi
echo "stub: args $*"
echo "$port" > "$here/last-port"
STUB
chmod +x "$prog/RiffBoxUI"
export RIFFBOX_CONTENT="$T/pack" RIFFBOX_SERVICE_DATA="$T/data" XDG_RUNTIME_DIR="$T/run"

# A port that is taken: riffbox-service of someone else listens there.
mkdir -p "$T/other"
"$BIN/riffbox-service" --content "$T/pack" --data "$T/other" --port 0 --log-level error > "$T/other/out" 2>/dev/null &
blocker=$!
for _ in $(seq 100); do grep -q listening "$T/other/out" && break; sleep 0.1; done
taken="$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$T/other/out")"
out="$(RIFFBOX_SERVICE_PORT="$taken" timeout 60 "$prog/riffbox" LOADSLOT:3 2>&1)"
rc=$?
check "taken port: exit 0 ($rc): $out" test "$rc" = 0
check "taken port: one sentence" contains "$out" "port $taken is in use; the service starts on a free port instead."
check "taken port: program reached its own service" contains "$out" "stub: service answers on"
check "taken port: arguments passed on" contains "$out" "stub: args LOADSLOT:3"
used="$(cat "$prog/last-port")"
check "taken port: another port ($used)" test "$used" != "$taken" -a "$used" != 0
check "taken port: service stopped after the program" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$used) 2>/dev/null"
check "taken port: pattern.dat linked beside the program" test -L "$prog/pattern.dat"

# A configured service that does not answer: one sentence, no program, no hang.
sed -i "s|^RIFFBOX_DB_URL=.*|RIFFBOX_DB_URL=127.0.0.1|; s|^RIFFBOX_PORT=.*|RIFFBOX_PORT=$taken|" "$prog/config.ini"
kill "$blocker"; wait "$blocker" 2>/dev/null; blocker=""
start=$SECONDS
out="$(timeout 60 "$prog/riffbox" 2>&1)"
rc=$?
check "silent service: exit 1 ($rc)" test "$rc" = 1
check "silent service: sentence" contains "$out" "(127.0.0.1:$taken) does not answer; start it, or empty RIFFBOX_DB_URL"
check "silent service: program not started" bash -c "! grep -q stub <<< '$out'"
check "silent service: quick" test $((SECONDS - start)) -lt 10

# A second start while the program runs goes straight to it.
exec 9> "$T/run/RiffBox-{7C2F9E41-6B3D-4A8E-B05C-2D91E6F4A738}.lock"
flock 9
out="$(timeout 60 "$prog/riffbox" LOADSLOT:x 2>&1)"
check "second start: handed to the program directly" contains "$out" "stub: args LOADSLOT:x"
check "second start: no service checked or started" bash -c "! grep -q 'does not answer' <<< '$out'"
exec 9>&-

# No pack and no pack builder.
rm -rf "$T/pack"
out="$(timeout 60 "$prog/riffbox" 2>&1)"
rc=$?
check "no pack: exit 1" test "$rc" = 1
check "no pack: sentence" contains "$out" "the content pack is missing from $T/pack and riffbox-contentgen is not installed beside the program."

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
