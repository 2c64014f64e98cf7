#!/bin/bash
# Indexing whole projects against libvala's parse of the same files: runs
# bench-index-project on three projects and prints its figures for each.
#
#   bash bench/index-project.sh [BUILD_DIR] [CORPUS_DIR]
#
# BUILD_DIR is a build configured with -Dbenchmarks=true (default: build); CORPUS_DIR
# holds vala-compiler/ and valadoc/ (default: ../shared/corpus beside the repository).
# The large project is made here, in a temporary directory removed at the end: the
# vala-compiler corpus copied five times with its namespaces renamed (Vala -> Vala1 ...,
# Config -> Config1 ...), queued copy after copy, then every binding file of
# /usr/share/vala-0.56/vapi.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
corpus=${2:-$here/../shared/corpus}
bench=$build/bench/bench-index-project
vapi=/usr/share/vala-0.56/vapi
[ -x "$bench" ] || { echo "no $bench: configure with -Dbenchmarks=true and build" >&2; exit 2; }
[ -d "$corpus/vala-compiler" ] || { echo "no corpus at $corpus" >&2; exit 2; }

sources() { find "$1" \( -name '*.vala' -o -name '*.vapi' -o -name '*.gs' \) | LC_ALL=C sort; }

echo "## vala-compiler corpus"
mapfile -t files < <(sources "$corpus/vala-compiler")
"$bench" "${files[@]}"

echo
echo "## valadoc corpus, with gio, gmodule and libvala-0.56 bindings"
mapfile -t files < <(sources "$corpus/valadoc")
"$bench" "${files[@]}" "$vapi/gio-2.0.vapi" "$vapi/gmodule-2.0.vapi" "$vapi/libvala-0.56.vapi"

echo
echo "## large project: vala-compiler five times, then every binding file"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
large=()
for k in 1 2 3 4 5; do
    while IFS= read -r f; do
        rel=${f#"$corpus/vala-compiler/"}
        mkdir -p "$tmp/copy$k/$(dirname "$rel")"
        sed -e "s/\bVala\b/Vala$k/g" -e "s/\bConfig\b/Config$k/g" "$f" > "$tmp/copy$k/$rel"
        large+=("$tmp/copy$k/$rel")
    done < <(sources "$corpus/vala-compiler")
done
copies=${#large[@]}
mapfile -t bindings < <(find "$vapi" -name '*.vapi' | LC_ALL=C sort)
"$bench" --fifths "$copies" "${large[@]}" "${bindings[@]}"
