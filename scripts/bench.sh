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
  "BM_UnattendedInstallCd|BM_CpCdAndCfgwriter|unattended install of a 650 MB disc vs cp -r and one start of cfgwriter"
  "BM_ScriptedInstallHuge|BM_UnattendedInstallHuge|full-screen install (huge), headless and scripted, vs unattended"
  "BM_WindowInstallCd|BM_UnattendedInstallCd|full-screen install of the 650 MB disc in an SDL window (Xvfb) vs unattended"
  "BM_PanelFirstFrame|BM_GrinstallHelp|start to the install panel (shot, Escape), headless, vs grinstall -h"
  "BM_ParseRegistryFile|BM_FindLineFeeds|registry file parse vs finding its line feeds"
  "BM_SerializeRegistryFile|BM_FindLineFeeds|registry file write vs finding its line feeds"
  "BM_pixel_convert_xrgb/path:2|BM_memcpy_frame_xrgb|8-bit frame to XRGB vs memcpy of the XRGB frame"
  "BM_pixel_convert_xrgb/path:2|BM_SDL_BlitSurface_index8_to_xrgb|8-bit frame to XRGB vs SDL_BlitSurface"
  "BM_Present_Frame_Device|BM_Present_Frame_SdlBlit|present a frame vs SDL blit and window update"
  "BM_Present_Rect_Device|BM_Present_Rect_SdlBlit|present a 200x40 rectangle vs SDL blit and update"
  "color_build_table_bench|brute_force_nearest_bench|colour table build vs brute-force nearest colour"
  "pcx_load_translate_bench/0|lzss_unpack_same_bytes_bench/0|PCX load and translate vs lzss_unpack, photo"
  "pcx_load_translate_bench/1|lzss_unpack_same_bytes_bench/1|PCX load and translate vs lzss_unpack, panels"
  "BM_aa_text_line|BM_blit_copy_keyed_same_area|anti-aliased 60-character line vs keyed copy of its area"
  "BM_AutorunFirstFrameAndExit|BM_StartTrue|autorun start to first frame and exit, headless, vs starting /bin/true"
  "BM_WinRefreshFull_DoubleBuffered|BM_memcpy_screen_frame|full refresh, 8 windows (1 transparent) and cursor, double-buffered vs memcpy of a frame"
  "BM_WinRefreshFull_Direct|BM_memcpy_screen_frame|full refresh, 8 windows and cursor, direct vs memcpy of a frame"
  "BM_WinMove300x200|BM_memcpy_moved_area|moving a 300x200 window one step vs memcpy of the changed area"
  "BM_WinMove300x200_DoubleBuffered|BM_memcpy_moved_area|moving a 300x200 window one step, double-buffered vs memcpy of the changed area"
  "BM_QvuninstHuge|BM_RmHuge|uninstall (huge) vs rm -r, the uninstaller also rewriting the registry"
  "BM_RegistryRewrite|BM_RmHuge|the uninstaller's registry rewrite alone vs rm -r"
  "BM_EditBoxKeystroke|BM_memcpy_field_area|one keystroke in a 340-pixel edit box vs memcpy of the field's area"
  "BM_ListStep1000|BM_memcpy_list_area|one step in a 1,000-item list (200x300) vs memcpy of the list's area"
  "BM_ListStepInView|BM_memcpy_list_area|the constant of a list step (two items redrawn, no scroll) vs memcpy of the list's area"
  "BM_redraw_one_pixel|BM_memcpy_field_area|the fixed cost of a redraw (one pixel) vs memcpy of the field's area"
)
# The blits at every destination alignment, on the widest vector path.
for align in 0 1 2 3 4 5 6 7; do
  PAIRS+=("BM_blit_copy/align:$align/path:2|BM_memcpy_frame/align:$align|blit_copy vs memcpy, alignment $align")
  PAIRS+=("BM_blit_copy_keyed/align:$align/path:2|BM_memcpy_frame/align:$align|blit_copy_keyed vs memcpy, alignment $align")
  PAIRS+=("BM_blit_fill/align:$align/path:2|BM_memset_frame/align:$align|blit_fill vs memset, alignment $align")
done

dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISC_BENCH=ON >/dev/null
targets=()
for src in bench/bench_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
# The install benchmark installs the sample disc; the autorun benchmark
# packs its database and runs the program.
ninja -C "$dir" -j "${JOBS:-2}" "${targets[@]}" sample_disc autorun datpack >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for target in "${targets[@]}"; do
  echo "== $target"
  run=()
  # The present benchmark and the installer in a window need a display: a
  # virtual one when there is none.
  if { [ "$target" = bench_present ] || [ "$target" = bench_install_cd ]; } && [ -z "${DISPLAY:-}" ] &&
    command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1024x768x24")
  fi
  "${run[@]}" "$dir/bench/$target" --benchmark_out="$out/$target.json" --benchmark_out_format=json "$@"
done

echo
echo "== Ratios (ours / comparison, time per iteration; below 1 means ours is faster)"
python3 - "$out" "${PAIRS[@]}" <<'EOF'
import glob, json, re, sys

out, pairs = sys.argv[1], sys.argv[2:]
times = {}
for path in sorted(glob.glob(out + "/*.json")):
    with open(path) as f:
        try:
            report = json.load(f)
        except ValueError:  # a program whose filter matched nothing writes no report
            continue
        for b in report["benchmarks"]:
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
