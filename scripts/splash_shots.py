#!/usr/bin/env python3
"""Screenshots of the title screen: the first launch with its consent notice,
and a later launch once consent was given (the title over the bobbing cat),
each in a 540 x 960 window with HD chosen, so the picture is not lowered on a
large display. A fixed seed picks the same water and dress every time.

usage: scripts/splash_shots.py OUT_DIR GAME_BINARY [SEED]   (DISPLAY must be
set, or SDL_VIDEODRIVER=offscreen)"""

import os
import sys
import tempfile

from shot_store import INT, take_shot, write_store


# name | stored entries | frames (the title is whole at 1.5 s; without a
# question it fades into the game at 5 s)
SHOTS = [
    ("splash-consent-notice", [("enable_HD", 1)], 200),
    ("splash-title", [("enable_HD", 1), ("GDPR", 1)], 200),
]


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    out, game = sys.argv[1], sys.argv[2]
    seed = sys.argv[3] if len(sys.argv) == 4 else "3"
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, LSAN_OPTIONS="detect_leaks=0", ASAN_OPTIONS="detect_leaks=0")
    with tempfile.TemporaryDirectory() as tmp:
        # Frames of 1/60 s, whatever the machine manages: the title's clock
        # is the game's, and a slow frame would hurry it into the game.
        times = os.path.join(tmp, "times.txt")
        with open(times, "w") as f:
            f.write("0x1.1111111111111p-6\n" * max(frames for _, _, frames in SHOTS))
        for name, entries, frames in SHOTS:
            data = os.path.join(tmp, name)
            write_store(data, [(k, INT, v) for k, v in entries])
            shot = os.path.join(out, name + ".png")
            args = [game, "--window", "540x960", "--no-audio", "--frames", str(frames), "--frame-times", times,
                    "--seed", seed, "--data-dir", data, "--screenshot", shot]
            if not take_shot(args, shot, env, "splash_shots"):
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
