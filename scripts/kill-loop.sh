#!/usr/bin/env bash
# The kill loop: N SIGKILLs of an autopilot run on one data folder, at random
# moments, a third of them timed inside a save (the moment the store's -wal
# file is written). After every kill the store must pass SQLite's
# integrity_check, the coins must match their integrity value, no owned item
# may disappear and the level may never go backwards. Ends with one line
# "kills N, lost L, unreadable U" and exits 1 unless both counts are 0.
#
# usage: scripts/kill-loop.sh N [--game PATH] [--seed S]
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'EOF_PY'
import argparse, os, random, signal, sqlite3, subprocess, sys, tempfile, time

COINS_HASH_MULTIPLIER = 7919  # the game's integrity value: count * 7919 in 32 bits


def int32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def read_store(path):
    """(cur_lvl, coins, hash, owned item keys); raises on an unreadable store."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
            raise RuntimeError("integrity_check failed")
        rows = {k: v for k, _, v in db.execute("SELECT key, kind, value FROM prefs")}
    finally:
        db.close()
    owned = {k for k in rows if k.startswith("shop_")}  # an owned item is a "shop_<name>" key
    return int(rows.get("cur_lvl", 0)), int(rows.get("cur_coins", 0)), rows.get("hash"), owned


def wal_stamp(wal):
    try:
        st = os.stat(wal)
        return st.st_size, st.st_mtime_ns
    except FileNotFoundError:
        return None


def wait_for_save(wal, limit):
    """Polls the -wal until it is written to; True if it was within `limit` s."""
    before = wal_stamp(wal)
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if wal_stamp(wal) != before:
            return True
        time.sleep(0.0002)
    return False


def main():
    ap = argparse.ArgumentParser(prog="scripts/kill-loop.sh")
    ap.add_argument("kills", type=int)
    ap.add_argument("--game", default="build/release/whiskerdeep")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.kills < 1:
        ap.error("N must be at least 1")
    if not os.access(args.game, os.X_OK):
        print(f"kill-loop: {args.game} is not built; run: cmake --preset release && "
              "cmake --build --preset release", file=sys.stderr)
        return 2
    rnd = random.Random(args.seed)

    data = tempfile.mkdtemp(prefix="wd-kill-")
    store = os.path.join(data, "prefs.db")
    wal = store + "-wal"
    lost = unreadable = in_save = 0
    last_lvl = None
    owned_before = set()
    for i in range(args.kills):
        # The bot plays on the folder's saves, headless and as fast as it can.
        cmd = [args.game, "--headless", "--scene", "game", "--autopilot", "--levels", "1000000", "--data-dir", data]
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        if i % 3 == 2:
            # Let it play a little, then strike as the store is being written.
            time.sleep(rnd.uniform(0.05, 1.0))
            if wait_for_save(wal, 20.0):
                in_save += 1
        else:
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
    print(f"({in_save} kills landed inside a save; last level {last_lvl}; data in {data})", file=sys.stderr,
          flush=True)
    print(f"kills {args.kills}, lost {lost}, unreadable {unreadable}", flush=True)
    return 1 if lost or unreadable else 0


sys.exit(main())
EOF_PY
