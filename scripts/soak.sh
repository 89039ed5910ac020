#!/usr/bin/env bash
# The soak run: the autopilot plays LEVELS levels headless in one process and
# logs its resident memory every 100 levels. Fails (exit 1) on a crash, on a
# leak (--sanitized: AddressSanitizer with LeakSanitizer and UBSan, in the
# optimised `sanitized` preset) or on memory that keeps growing after the
# warm-up. Writes the curve as a table and an SVG into docs/reliability.md.
#
# usage: scripts/soak.sh LEVELS [--sanitized]
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/soak.sh LEVELS [--sanitized]" >&2
    exit 2
}
[[ $# -ge 1 && $# -le 2 ]] || usage
levels=$1
[[ $levels =~ ^[1-9][0-9]*$ ]] || usage
kind=release
if [[ $# -eq 2 ]]; then
    [[ $2 == --sanitized ]] || usage
    kind=sanitized
fi

if [[ $kind == sanitized ]]; then
    # Optimised: a debug build's bot is ten times slower, and a thousand
    # levels would take the better part of a day.
    preset=sanitized
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=16"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
    preset=release
fi
game=build/$preset/whiskerdeep
if [[ ! -x $game ]]; then
    echo "soak: $game is not built; run: cmake --preset $preset && cmake --build --preset $preset" >&2
    exit 2
fi

# In memory where the machine has it: the run measures the game, not the disk.
tmp_root=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && tmp_root=/dev/shm
work=$(mktemp -d "$tmp_root/wd-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log.txt
echo "soak: $levels levels, $kind build ($game); the log is kept in $log while it runs" >&2
# The commit the figures belong to, taken before the run: the build is the
# source as it stands now (a document a run rewrote is no change of code).
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- src tools CMakeLists.txt 2>/dev/null || commit="$commit with local changes"
started=$(date +%s)
set +e
# A data folder of its own: the player's saves stay untouched, and a second
# run beside this one does not meet its folder lock.
SDL_AUDIODRIVER=dummy "$game" --headless --autopilot --levels "$levels" --start-level 0 \
    --data-dir "$work/data" --report "$work/report.json" 2>"$log" >/dev/null
status=$?
set -e
seconds=$(($(date +%s) - started))

python3 - "$log" "$status" "$kind" "$levels" "$seconds" "$work/report.json" "$commit" <<'EOF'
import json, os, re, sys

log_path, status, kind, levels, seconds, report_path, commit = sys.argv[1:]
status, levels, seconds = int(status), int(levels), int(seconds)
text = open(log_path, errors="replace").read()
samples = [(int(a), int(b)) for a, b in
           re.findall(r"autopilot: (\d+) levels behind, resident memory (-?\d+) KiB", text)]
leak = "LeakSanitizer" in text or "ERROR: AddressSanitizer" in text
report = {}
if os.path.exists(report_path):
    try:
        report = json.load(open(report_path))
    except ValueError:
        pass

problems = []
if status != 0 and not leak:
    problems.append(f"the run exited with status {status}")
if leak:
    problems.append("the sanitizer reported an error or a leak")
# Warm-up: the first fifth of the run (at least two samples). After it the
# memory may wander but must not climb: the last quarter's peak stays within
# 4 MiB (plus 2 %) of the peak right after the warm-up.
warm = max(2, len(samples) // 5)
growth_kib = None
if len(samples) > warm + 1:
    after = [kib for _, kib in samples[warm:]]
    base = max(after[: max(1, len(after) // 4)])
    tail = max(after[-max(1, len(after) // 4):])
    growth_kib = tail - base
    if growth_kib > 4096 + base * 0.02:
        problems.append(f"resident memory grew {growth_kib} KiB after the warm-up")
if len(samples) < levels // 100:
    problems.append(f"only {len(samples)} memory samples in the log, for {levels} levels")

# The curve, as a table and a small SVG beside the document.
os.makedirs("docs/reliability", exist_ok=True)
svg_name = f"docs/reliability/soak-{kind}.svg"
w, h, pad = 480, 160, 36
if samples:
    xs = [l for l, _ in samples]
    ys = [k / 1024 for _, k in samples]
    lo, hi = 0, max(ys) * 1.15 or 1
    x_of = lambda l: pad + (w - 2 * pad) * (l - xs[0]) / max(1, xs[-1] - xs[0])
    y_of = lambda m: h - pad + (2 * pad - h) * (m - lo) / (hi - lo)
    points = " ".join(f"{x_of(l):.1f},{y_of(m):.1f}" for l, m in zip(xs, ys))
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" font-family="sans-serif" '
           f'font-size="11">\n<rect width="{w}" height="{h}" fill="#0b2a3a"/>\n'
           f'<polyline fill="none" stroke="#ffcf31" stroke-width="2" points="{points}"/>\n'
           f'<text x="{pad}" y="16" fill="#e8f4f8">resident memory (MiB) by levels played, {kind} build</text>\n'
           f'<text x="4" y="{y_of(hi / 1.15) + 4:.1f}" fill="#e8f4f8">{hi / 1.15:.0f}</text>\n'
           f'<text x="4" y="{h - pad + 4}" fill="#e8f4f8">0</text>\n'
           f'<text x="{pad}" y="{h - 10}" fill="#e8f4f8">{xs[0]}</text>\n'
           f'<text x="{w - pad}" y="{h - 10}" fill="#e8f4f8" text-anchor="end">{xs[-1]}</text>\n</svg>\n')
    open(svg_name, "w").write(svg)

if growth_kib is None and not problems:
    note = " (too short a run to judge growth after the warm-up)"
else:
    note = ""
verdict = ("passed" + note) if not problems else "FAILED: " + "; ".join(problems)
lines = [f"<!-- soak:{kind} -->",
         f"`scripts/soak.sh {levels}{' --sanitized' if kind == 'sanitized' else ''}` on commit {commit}: "
         f"{verdict}. "
         f"{len(samples)} samples, {seconds} s of wall time"
         + (f", {report.get('levels_cleared')} of {report.get('levels_attempted')} levels cleared"
            if report else "") + ".", ""]
if samples:
    lines += [f"![resident memory, {kind} build](reliability/soak-{kind}.svg)", "",
              "| levels behind | resident memory (MiB) |", "|---|---|"]
    lines += [f"| {l} | {k / 1024:.1f} |" for l, k in samples]
    if growth_kib is not None:
        lines += ["", f"Growth after the warm-up (the last quarter's peak over the peak just after it): "
                      f"{growth_kib / 1024:.1f} MiB."]
lines.append(f"<!-- /soak:{kind} -->")
block = "\n".join(lines)

doc = "docs/reliability.md"
old = open(doc).read() if os.path.exists(doc) else "# Reliability\n"
pattern = re.compile(rf"<!-- soak:{kind} -->.*?<!-- /soak:{kind} -->", re.S)
new = pattern.sub(lambda _: block, old) if pattern.search(old) else old.rstrip() + "\n\n" + block + "\n"
open(doc, "w").write(new)

print(f"soak: {len(samples)} samples; {verdict}")
for p in problems:
    print(f"soak: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
