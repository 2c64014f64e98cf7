#!/usr/bin/env bash
# Builds the library and runs the command-line tool on the bundled example project.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh
[ -f build-demo/build.ninja ] || meson setup build-demo -Dtests=false >/dev/null
ninja -C build-demo >/dev/null
sorvane=build-demo/tools/sorvane
echo "== sorvane index: the example project loaded into a completion engine"
"$sorvane" index examples/notes
echo
echo "== sorvane outline: what shelf.vala declares"
"$sorvane" outline examples/notes/shelf.vala
