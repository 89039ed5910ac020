#!/usr/bin/env bash
# Writes the README's screenshots of the level viewer: a few levels, level 28
# under each atmosphere and three landscape windows, under Xvfb with Mesa's
# software renderer (or SDL's offscreen driver when Xvfb is missing).
# Usage: scripts/screenshot.sh [OUT_DIR] [GAME_BINARY]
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
  Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  export DISPLAY=$display
else
  echo "screenshot: no Xvfb, using SDL's offscreen driver" >&2
  export SDL_VIDEODRIVER=offscreen
fi

# N steps the atmosphere; each blend takes two seconds, so those shots wait.
steps() {
  local input="" frame=3
  for ((i = 0; i < $1; i++)); do input+="$frame:n;"; frame=$((frame + 4)); done
  echo "${input%;}"
}

# name | window | the game's arguments | scripted input (the camera climbs while "up" is held) | frames
shots=(
  "level-1|540x960|--level 1||90"
  "level-28-garbage-and-collector|540x960|--level 28||90"
  "level-45-hard|540x960|--level 45||90"
  "bonus-part|540x960|--level 12 --bonus|5:+up;35:-up|90"
  "atmosphere-sunny-lagoon|270x480|--level 28||90"
  "atmosphere-deep-trench|270x480|--level 28|$(steps 1)|200"
  "atmosphere-kelp-forest|270x480|--level 28|$(steps 2)|200"
  "atmosphere-dusky-reef|270x480|--level 28|$(steps 3)|200"
  "atmosphere-volcanic-vent|270x480|--level 28|$(steps 4)|200"
  "atmosphere-moonlit-night|270x480|--level 28|$(steps 5)|200"
  "landscape-1280x720|1280x720|--level 45||90"
  "landscape-1366x768|1366x768|--level 28|$(steps 2)|200"
  "landscape-21x9|1260x540|--level 12 --bonus|$(steps 1);5:+up;35:-up|200"
)
for shot in "${shots[@]}"; do
  IFS='|' read -r name window args input frames <<<"$shot"
  # A fresh player each time: a changed atmosphere is the player's own choice.
  rm -rf "$data"/* && mkdir -p "$data/$name"
  # shellcheck disable=SC2086
  "$game" $args --window "$window" --no-audio --frames "$frames" ${input:+--input "$input"} --data-dir "$data/$name" \
    --screenshot "$out/$name.png" 2>&1 | grep -v '^\[info\]' || true
  [[ -s "$out/$name.png" ]] || { echo "screenshot: $name was not written" >&2; exit 1; }
  # Smaller files for the README: the wide shots at half size, all packed tighter.
  if command -v convert >/dev/null; then
    resize=()
    [[ $name == landscape-* ]] && resize=(-resize 50%)
    convert "$out/$name.png" "${resize[@]}" -strip -define png:compression-level=9 \
      -define png:compression-filter=5 "$out/$name.png"
  fi
  echo "screenshot: $out/$name.png"
done
