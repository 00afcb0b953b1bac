#!/usr/bin/env bash
# Kills many Listen Runs at random moments and checks every autosaved project a fresh REAPER
# opens against what the run reported as it stood (runner/crash_main.cpp): builds the release
# and runs KILLS kills from FIRST-SEED. Each failure prints its seed, its save and kill points
# and keeps its work folder. Half the saves fall inside the extension's commands (a render's
# settling question included), half at idle points; each kill comes with 12 earlier autosaves
# inside commands, a third right after a write of a record, a third after one of a stored text.
#   bash scripts/sweep-crashes.sh [KILLS] [FIRST-SEED] [scene.json] [work-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

kills="${1:-300}"
seed="${2:-1}"
scene="${3:-runner/scenes/default.json}"
work="${4:-out/crash-sweep}"

bash scripts/build.sh
build/release/runner/tonvik_crash_run "$scene" "$work" "$seed" "$kills" 4 --inside-commands
