#!/usr/bin/env python3
"""Screenshots of a run for the README: the autopilot plays a prepared save
headless on a fixed frame clock to find the moments worth showing (the claw
carrying garbage, the machine's light on, a cracked dome, the gate ahead), then
the same run is played in a window up to each moment. The frame times are the
same in both, so the window shows exactly the state that was found.

usage: scripts/run_shots.py OUT_DIR GAME_BINARY   (DISPLAY must be set)"""

import json
import os
import subprocess
import sys
import tempfile

from shot_store import INT, TEXT, progress_rows, write_store

DT = "0x1.1111111111111p-6"  # 1/60 s, exactly as a recorded track holds it


def store(folder, level, head, body, boat, coins=340):
    rows = progress_rows(level, coins) + [("cur_head", TEXT, head), ("cur_body", TEXT, body),
                                          ("cur_boat", TEXT, boat)]
    write_store(folder, rows + [("shop_" + name, INT, 0) for name in (head, body, boat)])


def run(game, data, frames, extra, times, state=None, shot=None, window=None):
    args = [game, "--scene", "game", "--data-dir", data, "--frames", str(frames), "--frame-times", times,
            "--no-audio"] + extra
    if state:
        args += ["--state", state]
    if shot:
        args += ["--window", window, "--screenshot", shot]
    else:
        args += ["--headless"]
    env = dict(os.environ, LSAN_OPTIONS="detect_leaks=0")
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300)


def find(game, tmp, setup, extra, times, want, last=3600, step=20):
    """The first frame (in steps) at which want(state) holds, or None."""
    for frames in range(step, last, step):
        data = os.path.join(tmp, "find")
        subprocess.run(["rm", "-rf", data])
        setup(data)
        state = os.path.join(tmp, "state.json")
        run(game, data, frames, extra, times, state=state)
        try:
            with open(state) as f:
                s = json.load(f)
        except (OSError, ValueError):
            continue
        if want(s):
            return frames
    return None


def main():
    out, game = sys.argv[1], sys.argv[2]
    tmp = tempfile.mkdtemp(prefix="wd-shots-")
    times = os.path.join(tmp, "times.txt")
    with open(times, "w") as f:
        f.write((DT + "\n") * 20000)

    shots = [
        # name, level, worn head/body/boat, extra options, what the moment is
        # name, level, worn head/body/boat, options, the moment, frames before it
        ("run-claw-carries-garbage", 2, "crown", "striped_shirt", "tub", ["--autopilot"],
         lambda s: s["cargo"] == "held" and s["alive"], -30),
        # The machine swallows for a third of a second with its light on: the
        # moment just before the garbage count drops.
        ("run-collector-light", 2, "crown", "striped_shirt", "tub", ["--autopilot"],
         lambda s: s["level"] == 2 and s["part"] is not None and s["part"]["garbage_count"] == 0, 12),
        ("run-gate-and-goal", 4, "pirate_hat", "life_vest", "teacup", ["--autopilot"],
         lambda s: s["level"] == 4 and s["part"] is not None and s["part"]["garbage_count"] == 0, -45),
        ("run-coins", 31, "cap", "scarf", "rubber_ring", ["--autopilot"],
         lambda s: s["coins_temp"] >= 2, 0),
        ("run-cracked-dome", 0, "headphones", "hoodie", "barrel",
         ["--input", "60:right;75:left;90:right"], lambda s: s["dome"] == "cracked", -20),
    ]
    for name, level, head, body, boat, extra, want, before in shots:
        setup = lambda d, level=level, head=head, body=body, boat=boat: store(d, level, head, body, boat)
        frame = find(game, tmp, setup, extra, times, want)
        if frame is None:
            print(f"run_shots: no moment found for {name}", file=sys.stderr)
            continue
        frame = max(1, frame - before)
        data = os.path.join(tmp, name)
        setup(data)
        path = os.path.join(out, name + ".png")
        run(game, data, frame, extra, times, shot=path, window="540x960")
        print(f"{name}: frame {frame}" + ("" if os.path.exists(path) else " (not written)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
