#!/usr/bin/env bash
# Writes screenshots of the level viewer: level 1, a hard level and a bonus
# part, under Xvfb with Mesa's software renderer (or SDL's offscreen driver
# when Xvfb is missing). Usage: scripts/screenshot.sh [OUT_DIR] [GAME_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshots}
game=${2:-build/release/whiskerdeep}
[[ -x "$game" ]] || { echo "screenshot: build the game first (make release): $game" >&2; exit 1; }
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"; [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  export DISPLAY=$display
else
  echo "screenshot: no Xvfb, using SDL's offscreen driver" >&2
  export SDL_VIDEODRIVER=offscreen
fi

# name | the game's arguments | scripted input (the camera climbs while "up" is held)
shots=(
  "level-1|--level 1|"
  "level-28-garbage-and-collector|--level 28|"
  "level-45-hard|--level 45|5:+up;9:-up"
  "bonus-part|--level 12 --bonus|5:+up;35:-up"
)
for shot in "${shots[@]}"; do
  IFS='|' read -r name args input <<<"$shot"
  # shellcheck disable=SC2086
  "$game" $args --no-audio --frames 90 ${input:+--input "$input"} --data-dir "$data" \
    --screenshot "$out/$name.png" 2>&1 | grep -v '^\[info\]' || true
  [[ -s "$out/$name.png" ]] || { echo "screenshot: $name was not written" >&2; exit 1; }
  echo "screenshot: $out/$name.png"
done
