#!/usr/bin/env bash
# Runs one display test program in a real window: an Xvfb server on a free display, openbox on
# it as the window manager, GNUstep's user folders and its servers of this run alone.
# Waits until each server runs before the program starts; ends them, by their ids, however the
# program ends, and ends the program and them when the script is told to end.
#   bash tests/mac/with-display.sh PROGRAM [ARGUMENT...]
set -euo pipefail

scratch=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
server_pids=""
finish() {
  for pid in $server_pids $openbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap finish EXIT

wait_until() { # WHAT PID COMMAND...: until COMMAND succeeds, while PID runs
  local what=$1 pid=$2
  shift 2
  for _ in $(seq 1 200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "$what ended before it was ready" >&2; exit 1; }
    sleep 0.05
  done
  echo "$what was not ready after 10 s" >&2
  exit 1
}
has_content() { [ -s "$1" ]; }
has_file() { [ -f "$1" ]; }

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until Xvfb "$xvfb_pid" has_content "$scratch/display"
export DISPLAY=":$(head -n 1 "$scratch/display")"

mkdir -p "$scratch/home/.config/openbox"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
# openbox runs its startup command once it manages the screen.
openbox --startup "sh -c 'echo ready > $scratch/openbox-ready'" >"$scratch/openbox.log" 2>&1 &
openbox_pid=$!
wait_until openbox "$openbox_pid" has_content "$scratch/openbox-ready"

# GNUstep finds the home from the password database, not from HOME: a configuration file of its
# own gives every user folder as an absolute path inside the scratch folder, and no user
# configuration file is read, so nothing of the real home is read or written.
gnustep="$scratch/GNUstep"
sed -e '/^GNUSTEP_USER_/d' /etc/GNUstep/GNUstep.conf >"$scratch/GNUstep.conf"
cat >>"$scratch/GNUstep.conf" <<CONF
GNUSTEP_USER_CONFIG_FILE=
GNUSTEP_USER_DEFAULTS_DIR=$gnustep/Defaults
GNUSTEP_USER_DIR_APPS=$gnustep/Applications
GNUSTEP_USER_DIR_ADMIN_APPS=$gnustep/Applications/Admin
GNUSTEP_USER_DIR_WEB_APPS=$gnustep/WebApplications
GNUSTEP_USER_DIR_TOOLS=$gnustep/Tools
GNUSTEP_USER_DIR_ADMIN_TOOLS=$gnustep/Tools/Admin
GNUSTEP_USER_DIR_LIBRARY=$gnustep/Library
GNUSTEP_USER_DIR_HEADERS=$gnustep/Library/Headers
GNUSTEP_USER_DIR_LIBRARIES=$gnustep/Library/Libraries
GNUSTEP_USER_DIR_DOC=$gnustep/Library/Documentation
GNUSTEP_USER_DIR_DOC_MAN=$gnustep/Library/Documentation/man
GNUSTEP_USER_DIR_DOC_INFO=$gnustep/Library/Documentation/info
CONF
export GNUSTEP_CONFIG_FILE="$scratch/GNUstep.conf"

# GNUstep's servers are found by the names they register in its temporary folder, which GNUstep
# takes from TEMP or TMP (never TMPDIR), else /tmp/GNUstepSecure<uid>, shared by every program of
# the user. A program of another run would find this run's pasteboard server there and lose it
# when this run ends (its display gone, the server ends). An owner-only folder of this run keeps
# the names, and the list of launched applications, to the run. (The C++ library reads TEMP too
# where neither TMPDIR nor TMP is set: the programs' temporary files then land there, and go
# with the run.)
mkdir -m 700 "$scratch/tmp"
export TEMP="$scratch/tmp"
# The pasteboard server and the distributed notification centre, which AppKit would start on
# first use, detached where the run cannot end them (the notification centre would outlive the
# run): started here instead, in the foreground, to end with the run. The program starts once
# their names are registered, in files named by the name in base64.
start_server() { # PROGRAM NAME
  "$1" --no-fork >"$scratch/$1.log" 2>&1 &
  server_pids="$! $server_pids"
  wait_until "$1" "$!" has_file "$TEMP/NSMessagePort/names/$(printf %s "$2" | base64)"
}
start_server gpbs GNUstepGSPasteboardServer
start_server gdnc GDNCServer
# The program runs while the script waits, so a SIGTERM or SIGINT to the script ends it at once
# and then the servers; the script exits as the program did.
"$@" &
program_pid=$!
end_program() { # SIGNAL STATUS
  kill -s "$1" "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  exit "$2"
}
trap 'end_program TERM 143' TERM
trap 'end_program INT 130' INT
status=0
wait "$program_pid" || status=$?
exit "$status"
