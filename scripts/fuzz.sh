#!/usr/bin/env bash
# The fuzz runs: every libFuzzer target side by side, one process each, for
# SECONDS (default 1800), from the committed corpus; the corpus they grow and
# the crash inputs they find stay in build/fuzz/. Prints one table row per
# target (runs, runs/s, corpus, coverage, features, crashes) and exits 1 when a
# target found a crash, a leak, a timeout or ran out of memory.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets without "fuzz_")
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=1800
if [[ $# -ge 1 && $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(preference_store save_data command_line input_script rich_text replay)
[[ $seconds -gt 0 ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }

root=build/fuzz
for t in "${targets[@]}"; do
    if [[ ! -x $root/tests/fuzz/fuzz_$t ]]; then
        echo "fuzz: $root/tests/fuzz/fuzz_$t is not built; run: cmake --preset fuzz && cmake --build --preset fuzz" >&2
        exit 2
    fi
    [[ -d tests/fuzz/corpus/fuzz_$t ]] || { echo "fuzz: no corpus tests/fuzz/corpus/fuzz_$t" >&2; exit 2; }
done

echo "fuzz: ${#targets[@]} targets side by side for $seconds s; logs in $root/run_<target>.log" >&2
started=$(date +%s)
pids=()
for t in "${targets[@]}"; do
    work=$root/work/fuzz_$t
    artifacts=$root/artifacts/fuzz_$t
    mkdir -p "$work" "$artifacts"
    cp -n tests/fuzz/corpus/fuzz_$t/* "$work"/
    extra=()
    [[ -f tests/fuzz/fuzz_$t.dict ]] && extra+=("-dict=tests/fuzz/fuzz_$t.dict")
    # Each run builds the game scene twice: long inputs only slow it down.
    [[ $t == save_data ]] && extra=("-len_control=0" "-max_len=1024")
    "$root/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "${extra[@]}" -artifact_prefix="$artifacts/" "$work" > "$root/run_$t.log" 2>&1 &
    pids+=($!)
done
failed=0
for k in "${!pids[@]}"; do
    wait "${pids[$k]}" || failed=1
done

python3 - "$root" "$started" "${targets[@]}" <<'EOF_PY' || failed=1
import glob, os, re, sys

root, started, targets = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print("| target | runs | runs/s | corpus (inputs / bytes) | coverage (edges) | features | crashes |")
print("|---|---:|---:|---:|---:|---:|---:|")
bad = 0
for t in targets:
    text = open(os.path.join(root, f"run_{t}.log"), errors="replace").read()
    done = re.findall(r"^#(\d+)\s+DONE\s+cov: (\d+) ft: (\d+) corp: (\d+)/(\S+)", text, re.M)
    speed = re.findall(r"stat::average_exec_per_sec:\s+(\d+)", text)
    # This run's finds only: an older one is the last run's news.
    found = [f for f in glob.glob(os.path.join(root, "artifacts", f"fuzz_{t}", "*"))
             if re.match(r"(crash|leak|timeout|oom)-", os.path.basename(f)) and os.path.getmtime(f) >= started - 1]
    bad += len(found) + (0 if done else 1)
    if done:
        runs, cov, ft, corp, size = done[-1]
        print(f"| `fuzz_{t}` | {int(runs):,} | {int(speed[-1]) if speed else 0:,} | {int(corp):,} / {size} "
              f"| {int(cov):,} | {int(ft):,} | {len(found)} |")
    else:
        print(f"| `fuzz_{t}` | - | - | - | - | - | {len(found)} (no end of run in its log) |")
    for f in found:
        print(f"fuzz: {f}", file=sys.stderr)
sys.exit(1 if bad else 0)
EOF_PY
exit $failed
