#!/usr/bin/env bash
# Sets up, builds, installs the VST3 into ~/.vst3 and renders a short demo through it with the test host.
set -euo pipefail

cd "$(dirname "$0")/.."
source tools/ci-common.sh

bash tools/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$korvalen_jobs"

bundle=build/Korvalen_artefacts/Release/VST3/KORVALEN.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KORVALEN.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KORVALEN.vst3"

build/tools/testhost/korvalen-host render "$HOME/.vst3/KORVALEN.vst3" --demo --out demo.wav
