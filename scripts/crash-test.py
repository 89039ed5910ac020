#!/usr/bin/env python3
"""Kills an autopilot run with SIGKILL at random moments and checks the save
after every kill: the store opens and passes SQLite's integrity check, the
coin count matches its integrity value and the level never goes backwards.

usage: scripts/crash-test.py [KILLS] [--game PATH] [--seed S]
Ends with one line "kills N, lost L, unreadable U" and exits 1 unless both
counts are 0."""

import argparse
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

COINS_HASH_MULTIPLIER = 7919  # the game's integrity value: count * 7919 in 32 bits


def int32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def read_store(path):
    """(cur_lvl, coins, hash, owned item keys) or raises on an unreadable store."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
            raise RuntimeError("integrity_check failed")
        rows = {k: v for k, _, v in db.execute("SELECT key, kind, value FROM prefs")}
    finally:
        db.close()
    owned = {k for k in rows if k.startswith("shop_")}  # an owned item is a "shop_<name>" key
    return int(rows.get("cur_lvl", 0)), int(rows.get("cur_coins", 0)), rows.get("hash"), owned


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kills", type=int, nargs="?", default=200)
    ap.add_argument("--game", default="build/release/whiskerdeep")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rnd = random.Random(args.seed)

    data = tempfile.mkdtemp(prefix="wd-crash-")
    store = os.path.join(data, "prefs.db")
    lost = unreadable = 0
    last_lvl = None
    owned_before = set()
    for i in range(args.kills):
        # The bot plays on the folder's saves, headless and as fast as it can.
        cmd = [args.game, "--headless", "--scene", "game", "--autopilot", "--levels", "1000000", "--data-dir", data]
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        time.sleep(rnd.uniform(0.15, 2.5))
        p.send_signal(signal.SIGKILL)
        p.wait()
        if not os.path.exists(store):
            continue  # killed before the first save
        try:
            lvl, coins, stored_hash, owned = read_store(store)
        except Exception as e:  # noqa: BLE001 - any failure to read is what we count
            unreadable += 1
            print(f"kill {i + 1}: store unreadable: {e}", file=sys.stderr)
            continue
        problems = []
        if stored_hash is not None and int32(coins * COINS_HASH_MULTIPLIER) != int(stored_hash):
            problems.append(f"coins {coins} do not match their integrity value {stored_hash}")
        if last_lvl is not None and lvl < last_lvl:
            problems.append(f"level went back from {last_lvl} to {lvl}")
        if not owned_before <= owned:
            problems.append(f"owned items lost: {sorted(owned_before - owned)}")
        if problems:
            lost += 1
            print(f"kill {i + 1}: " + "; ".join(problems), file=sys.stderr)
        last_lvl = lvl if last_lvl is None else max(last_lvl, lvl)
        owned_before |= owned
    print(f"kills {args.kills}, lost {lost}, unreadable {unreadable} (last level {last_lvl})")
    return 1 if lost or unreadable else 0


if __name__ == "__main__":
    sys.exit(main())
