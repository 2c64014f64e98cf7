#!/bin/bash
# Runs the corpus completion benchmarks (the compiler oracle with the switch on and off,
# and every edit-then-complete run of every project) a few at a time, and prints their
# figures as one table. Output files go to OUT (default: a new temporary directory).
#
#   bash bench/completion.sh [BUILD_DIR] [OUT] [JOBS]
set -eu
build=${1:-build-bench}
out=${2:-$(mktemp -d)}
jobs=${3:-4}
bench=$(cd "$build/bench" && pwd)
mkdir -p "$out"
cd "$out"

runs=()
for project in vala-compiler valadoc genie; do
    for pass in on off remerge; do runs+=("edit $project $pass"); done
done
runs+=("oracle on" "oracle off")

run_one() {
    set -- $1
    if [ "$1" = oracle ]; then
        local plain=""
        [ "$2" = off ] && plain=--plain
        "$bench/bench-compiler-oracle" $plain --show 100000 --out "oracle-$2.txt" > "figures-oracle-$2.txt" 2>&1
    else
        "$bench/bench-edit-complete" --project "$2" --pass "$3" --misses "misses-$2-$3.txt" \
            > "figures-$2-$3.txt" 2> "stderr-$2-$3.txt"
    fi
}

for r in "${runs[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_one "$r" &
done
wait

echo "| project | run | member | scope | scope top-5 | p50 ms | p95 ms | p99 ms | max ms |"
echo "|---|---|---|---|---|---|---|---|---|"
for project in vala-compiler valadoc genie; do
    for pass in on off remerge; do
        line=$(grep -E "^  (extended|after)" "figures-$project-$pass.txt" || true)
        [ -n "$line" ] || { echo "| $project | $pass | (no figures) |"; continue; }
        echo "$line" | sed -E 's/.*member +([0-9.]+ %).*scope +([0-9.]+ %).*top-5 +([0-9.]+ %).*p50 ([0-9.]+) p95 ([0-9.]+) p99 ([0-9.]+) max ([0-9.]+).*/\1 \2 \3 \4 \5 \6 \7/' |
            { read -r m mu s su t tu a b c d; echo "| $project | $pass | $m $mu | $s $su | $t $tu | $a | $b | $c | $d |"; }
    done
done
echo
for pass in on off; do
    echo "oracle, extended-inference $pass:"
    grep -E "^(receiver types|bare names offered|completion call)" "figures-oracle-$pass.txt" | sed "s/^/  /"
done
echo
echo "files in $out"
