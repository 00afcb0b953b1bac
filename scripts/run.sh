#!/usr/bin/env bash
# The main job: builds the release (scripts/build.sh) and runs a whole blind Listen Run of a
# scene in the simulated REAPER, through the panel of the extension library it loads, on a
# display of its own (Xvfb and openbox, started here and ended when the run ends). It leaves
# the sources, every render, the panel's screenshots, report.md and search.svg in
# out/listen-run/, and the setup package the build laid out (TonvikSetup.app) in out/package/.
# Another scene: bash scripts/run.sh path/to/scene.json [output-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

scene="${1:-runner/scenes/default.json}"
output="${2:-out/listen-run}"

bash scripts/build.sh
# A fresh copy each time, so nothing of an older package stays beside the new one.
rm -rf out/package
mkdir -p out/package
cp -R build/release/package/TonvikSetup.app out/package/
echo "The setup package: out/package/TonvikSetup.app"
bash tests/mac/with-display.sh build/release/runner/tonvik_listen_run "$scene" "$output"
