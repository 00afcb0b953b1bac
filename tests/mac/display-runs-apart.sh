#!/usr/bin/env bash
# Two display runs side by side keep GNUstep's servers apart: a run that starts the pasteboard
# server as AppKit does (detached, on its own display) and then ends takes no server from a run
# still going beside it. Runs itself inside with-display.sh, and the other run inside that.
#   bash tests/mac/display-runs-apart.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  exec bash "$here/with-display.sh" bash "$here/display-runs-apart.sh" --inside
fi

# The pasteboard server this run's programs find: the one registered under its name in GNUstep's
# temporary folder (TEMP, else TMP, else /tmp/GNUstepSecure<uid>), the process id on the
# registration's second line.
folder=${TEMP:-${TMP:-/tmp/GNUstepSecure$(id -u)}}
registration="$folder/NSMessagePort/names/$(printf GNUstepGSPasteboardServer | base64)"
server() { sed -n 2p "$registration" 2>/dev/null || true; }
alive() { [ -n "$1" ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = gpbs ]; }

# The other run's program starts the pasteboard server as AppKit does, if its run has none, and
# its run ends a moment later.
bash "$here/with-display.sh" sh -c 'gpbs; sleep 1' &
other=$!
for _ in $(seq 1 100); do alive "$(server)" && break; sleep 0.05; done
before=$(server)
alive "$before" || { echo "no pasteboard server for this run: $registration"; exit 1; }
wait "$other"
# With the other run's display gone, a server started there ends soon after.
for _ in $(seq 1 40); do alive "$before" || break; sleep 0.05; done
after=$(server)
alive "$after" && [ "$after" = "$before" ] ||
  { echo "this run's pasteboard server $before is gone (now: '${after}')"; exit 1; }
echo "the pasteboard server $before outlived the other run"
