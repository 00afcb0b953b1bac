#!/usr/bin/env bash
# The main job: builds the release (scripts/build.sh) and runs a whole blind Listen Run of a
# scene in the simulated REAPER, leaving the sources, every render, report.md and search.svg in
# out/listen-run/. Another scene: bash scripts/run.sh path/to/scene.json [output-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

scene="${1:-standin/host/scenes/default.json}"
output="${2:-out/listen-run}"

bash scripts/build.sh
build/release/standin/host/tonvik_listen_run "$scene" "$output"
