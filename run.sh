#!/usr/bin/env bash
# Install what is missing, build (optimised) and start the game. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
exec ./build/tarnwick "$@"
