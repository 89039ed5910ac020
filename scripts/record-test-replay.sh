#!/usr/bin/env bash
# Records the replay the tests play back: the autopilot clears two levels
# from level 2 (garbage, its machine, two gates). Run it again, and commit the
# file, whenever a change to the game's rules is meant to change how a run
# goes; the replay test then fails until it is recorded anew.
# Usage: scripts/record-test-replay.sh [GAME_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/release/whiskerdeep}
[[ -x "$game" ]] || { echo "record-test-replay: build the game first: $game" >&2; exit 1; }
"$game" --headless --scene game --autopilot --start-level 2 --levels 2 --record tests/data/replays/two_levels.replay
"$game" --replay tests/data/replays/two_levels.replay
