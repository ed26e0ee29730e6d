#!/usr/bin/env bash
# Install what is missing, build, then run every test and the content check. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh

# Includes between the folders of src/ run one way, as docs/architecture.md's layer table says.
python3 scripts/check_layers.py

# The real-window tests start an Xvfb of their own; everything else draws with SDL's dummy driver.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j2

if [ -x build/content_check ]; then
  ./build/content_check
fi
echo "All tests passed."
