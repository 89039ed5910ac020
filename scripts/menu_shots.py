#!/usr/bin/env python3
"""Screenshots of the menu for the README: the menu state's buttons with too
few coins and with enough for the coin skip, the settings panel opened by a
tap on its corner button, the shop walked with keys to a previewed item and
the exit question, each in a 540 x 960 window.

usage: scripts/menu_shots.py OUT_DIR GAME_BINARY   (DISPLAY must be set, or
SDL_VIDEODRIVER=offscreen)"""

import os
import sys
import tempfile

from shot_store import progress_rows, take_shot, write_store


# The corner button's centre in a 540 x 960 window (pixels from the bottom left).
SETTINGS_BUTTON = "488,860"

# name | level | coins | scripted input | frames
SHOTS = [
    ("menu-skip-by-advertisement", 6, 40, "", 100),
    ("menu-skip-for-coins", 6, 400, "", 100),
    ("settings-panel", 6, 400, "60:tap@" + SETTINGS_BUTTON, 100),
    # S opens the shop; the first arrow finds the worn head, the next goes
    # down to the bodies, two steps right reach the scarf; Enter tries it on.
    ("shop-preview", 12, 400, "60:s;90:down;100:down;110:right;120:right;130:enter", 170),
    ("dialog-exit-in-game", 6, 40, "60:escape", 90),
]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, game = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, LSAN_OPTIONS="detect_leaks=0")
    with tempfile.TemporaryDirectory() as tmp:
        for name, level, coins, script, frames in SHOTS:
            data = os.path.join(tmp, name)
            write_store(data, progress_rows(level, coins))
            shot = os.path.join(out, name + ".png")
            args = [game, "--scene", "game", "--window", "540x960", "--no-audio", "--frames", str(frames),
                    "--data-dir", data, "--screenshot", shot]
            if script:
                args += ["--input", script]
            if not take_shot(args, shot, env, "menu_shots"):
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
