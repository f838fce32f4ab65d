#!/usr/bin/env bash
# Wall time and peak memory of whole runs of the search, from /usr/bin/time: the search example
# (12 bp, its library of 2,880,000 entries) on one, on eight and on every thread, and the example's
# sequence repeated to 48 bp on one and on eight threads; the median of several runs of each. With
# an earlier build of the program given, it runs the same folders side by side in the same pass.
#
#   bench/search_runs.sh [runs (default 5)] [earlier nucbuild]
#
# Uses build/nucbuild and build/make_library of this tree; the machine's load shows in wall
# times, so compare the figures of one pass only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
runs=${1:-5}
earlier=${2:-}
program="$top/build/nucbuild"
[ -x "$program" ] || { echo "no $program: build the tree first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/nbsearchruns-XXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$top/build/make_library" bdnlib 18 18 18 18 18 20 > /dev/null)
# The example's deck, and the same with its sequence, levels and partner strand repeated four
# times: lines 1-2 head, 3-4 the sequences, 5 the size record, 6-53 four lines per level, then the
# backbone input.
deck="$top/examples/search/data.in"
mkdir -p "$work/d12" "$work/d48"
cp "$deck" "$work/d12/data.in"
{
    sed -n 1,2p "$deck"
    s1=$(sed -n 3p "$deck"); s2=$(sed -n 4p "$deck")
    echo "$s1$s1$s1$s1"
    echo "$s2$s2$s2$s2"
    printf '%4d   1   0\n' 48
    for _ in 1 2 3 4; do sed -n 6,53p "$deck"; done
    sed -n '54,$p' "$deck"
} > "$work/d48/data.in"

# One run of program $1 on deck folder $2 with $3 threads: "seconds kilobytes".
one_run() {
    local dir="$work/run"
    rm -rf "$dir"; mkdir -p "$dir"
    cp "$work/$2/data.in" "$dir/"; ln -s "$work/bdnlib" "$dir/bdnlib"
    (cd "$dir" && OMP_NUM_THREADS=$3 /usr/bin/time -f "%e %M" -o "$work/time" "$1" > /dev/null 2>&1) ||
        { echo "run of $1 on $2 failed" >&2; exit 1; }
    cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cores=$(nproc)
printf '%-30s %-10s %12s %12s\n' "run" "program" "median s" "peak MB"
for spec in "d12 1" "d12 8" "d12 $cores" "d48 1" "d48 8"; do
    set -- $spec
    for which in this earlier; do
        bin=$program
        if [ "$which" = earlier ]; then [ -n "$earlier" ] || continue; bin=$earlier; fi
        : > "$work/times"
        for _ in $(seq "$runs"); do one_run "$bin" "$1" "$2" >> "$work/times"; done
        secs=$(cut -d' ' -f1 "$work/times" | median)
        mb=$(cut -d' ' -f2 "$work/times" | sort -n | tail -1 | awk '{ printf "%.0f", $1 / 1024 }')
        printf '%-30s %-10s %12s %12s\n' "${1#d} bp, $2 thread(s)" "$which" "$secs" "$mb"
    done
done
