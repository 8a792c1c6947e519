#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench) and runs them one after the
# other, then lists every verdict. Exit status 1 when a goal was missed.
# Usage: bench/run-all.sh [--rows N | --year] [bench_reader bench_file ...]
#   (default: all benchmarks at their own row counts; --year: 6,300,000 rows,
#   a module logging every 5 s for a year; bench_soak keeps its 100,000 rows a cycle)
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
rows=()
benches=()
while [ $# -gt 0 ]; do
  case "$1" in
    --year) rows=(--rows 6300000) ;;
    --rows) rows=(--rows "${2:?--rows wants a count}"); shift ;;
    *) benches+=("$1") ;;
  esac
  shift
done
if [ ${#benches[@]} -eq 0 ]; then
  benches=(bench_reader bench_file bench_chart bench_view bench_startup bench_download bench_hostile bench_cli bench_archive
           bench_archive_window bench_report bench_alarms bench_soak)
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
cmake --build "$build" -j2 --target "${benches[@]}" >/dev/null || {
  echo "build failed; run: cmake --build $build --target ${benches[*]}" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export TMPDIR="$work"

status=0
for bench in "${benches[@]}"; do
  start=$(date +%s%N)
  args=("${rows[@]}")
  # The soak's cycles download 100,000 rows each whatever the others' count.
  [ "$bench" = bench_soak ] && args=()
  # The archive beside a PostgreSQL server of its own in the same run.
  [ "$bench" = bench_archive ] && args+=(--store postgresql)
  "$build/bench/$bench" "${args[@]}" 2> >(grep -v "propagateSizeHints" >&2) | tee -a "$work/out.txt"
  rc=${PIPESTATUS[0]}
  elapsed=$((($(date +%s%N) - start) / 1000000))
  printf '  (%s took %d.%03d s, exit %d)\n\n' "$bench" $((elapsed / 1000)) $((elapsed % 1000)) "$rc"
  [ "$rc" -eq 0 ] || status=1
done

echo "== summary =="
grep -F "goal:" "$work/out.txt"
exit $status
