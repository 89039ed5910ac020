"""What the screenshot scripts share: a data folder holding a store of the
game's own format with the rows a picture needs, and smaller PNGs for the
README."""

import os
import shutil
import sqlite3
import subprocess
import sys

INT, TEXT = 1, 3  # the store's kinds


def coins_hash(coins):
    """The coins' integrity value: count * 7919 in 32 signed bits."""
    h = (coins * 7919) & 0xFFFFFFFF
    return h - (1 << 32) if h >= 1 << 31 else h


def progress_rows(level, coins):
    return [("cur_lvl", INT, level), ("cur_coins", INT, coins), ("hash", INT, coins_hash(coins))]


def write_store(folder, rows):
    """rows: (key, kind, value) triples, written into folder/prefs.db."""
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "prefs.db"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)")
    db.execute("PRAGMA user_version = 1")
    db.executemany("INSERT OR REPLACE INTO prefs VALUES(?,?,?)", rows)
    db.commit()
    db.close()


def shrink_png(path):
    if shutil.which("convert"):
        subprocess.run(["convert", path, "-strip", "-define", "png:compression-level=9", "-define",
                        "png:compression-filter=5", path], check=False)


def take_shot(args, shot, env, who):
    """Runs the game with args (which write `shot`); True when the picture was
    written, which is then made smaller and named on stdout."""
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300)
    if not os.path.exists(shot) or os.path.getsize(shot) == 0:
        print(f"{who}: {os.path.basename(shot)[:-4]} was not written", file=sys.stderr)
        return False
    shrink_png(shot)
    print(shot)
    return True
