#!/usr/bin/env bash
# Runs one display test program in a real window: an Xvfb server on a free display, openbox on
# it as the window manager, GNUstep's user folders in a temporary folder. Waits until openbox
# runs before the program starts; ends both servers, by their ids, however the program ends.
#   bash tests/mac/with-display.sh PROGRAM [ARGUMENT...]
set -euo pipefail

scratch=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
finish() {
  for pid in $openbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap finish EXIT

wait_for_file() { # FILE WHAT PID: until FILE has content, while PID runs
  for _ in $(seq 1 200); do
    [ -s "$1" ] && return 0
    kill -0 "$3" 2>/dev/null || { echo "$2 ended before it was ready" >&2; exit 1; }
    sleep 0.05
  done
  echo "$2 was not ready after 10 s" >&2
  exit 1
}

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for_file "$scratch/display" Xvfb "$xvfb_pid"
export DISPLAY=":$(head -n 1 "$scratch/display")"

mkdir -p "$scratch/home/.config/openbox"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
# openbox runs its startup command once it manages the screen.
openbox --startup "sh -c 'echo ready > $scratch/openbox-ready'" >"$scratch/openbox.log" 2>&1 &
openbox_pid=$!
wait_for_file "$scratch/openbox-ready" openbox "$openbox_pid"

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
"$@"
