#!/usr/bin/env bash
# Builds and runs every benchmark program in bench/ (in the optimised build
# tree "build" that scripts/test.sh uses), then prints each measured pair as a ratio: what the project
# does against what a user would use instead.
#   scripts/bench.sh [--benchmark_filter=REGEX ...]   (options go to every program)
# A pair is written in PAIRS below as "ours|comparison|what it says"; the
# names are the benchmarks' own (parameters included, "/real_time" and
# "/iterations:N" dropped). Benchmarks that are in no pair are listed with
# their times, so a new program shows up before its pair is written down.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh

PAIRS=(
  "lzss_unpack/binary:0|zlib_inflate/binary:0|LZSS unpack vs zlib inflate, text"
  "lzss_unpack/binary:1|zlib_inflate/binary:1|LZSS unpack vs zlib inflate, machine code"
  "afile_read_chunked|lzss_unpack_whole|chunked member vs one-piece unpack"
  "BM_TransferFiles|BM_CpRecursive|file transfer vs cp -r"
  "BM_UnattendedInstallHuge|BM_CpHuge|unattended install (huge) vs cp -r"
  "BM_ParseRegistryFile|BM_FindLineFeeds|registry file parse vs finding its line feeds"
  "BM_SerializeRegistryFile|BM_FindLineFeeds|registry file write vs finding its line feeds"
)

dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISC_BENCH=ON >/dev/null
targets=()
for src in bench/bench_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
# The install benchmark installs the sample disc.
ninja -C "$dir" -j "${JOBS:-2}" "${targets[@]}" sample_disc >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for target in "${targets[@]}"; do
  echo "== $target"
  "$dir/bench/$target" --benchmark_out="$out/$target.json" --benchmark_out_format=json "$@"
done

echo
echo "== Ratios (ours / comparison, time per iteration; below 1 means ours is faster)"
python3 - "$out" "${PAIRS[@]}" <<'EOF'
import glob, json, re, sys

out, pairs = sys.argv[1], sys.argv[2:]
times = {}
for path in sorted(glob.glob(out + "/*.json")):
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            name = re.sub(r"/(real_time|process_time|iterations:\d+|min_time:[\d.]+s?)", "", b["name"])
            times[name] = (b["real_time"], b["time_unit"])

scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
used = set()
for pair in pairs:
    ours, other, text = pair.split("|")
    if ours not in times or other not in times:
        print(f"  {text}: not measured ({ours if ours not in times else other} missing)")
        continue
    used.update((ours, other))
    a = times[ours][0] * scale[times[ours][1]]
    b = times[other][0] * scale[times[other][1]]
    print(f"  {text}: {a / b:.3f}  ({a * 1e3:.3f} ms vs {b * 1e3:.3f} ms)")
rest = sorted(set(times) - used)
if rest:
    print("== Benchmarks in no pair")
    for name in rest:
        print(f"  {name}: {times[name][0]:.3f} {times[name][1]}")
EOF
