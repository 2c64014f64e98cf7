#!/usr/bin/env bash
# Builds the library and runs the command-line tool on the bundled example project.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh
[ -f build-demo/build.ninja ] || meson setup build-demo -Dtests=false >/dev/null
ninja -C build-demo >/dev/null
echo "== sorvane parse: the diagnostics of each file"
build-demo/tools/sorvane parse examples/notes/*.vala examples/notes/*.vapi
echo
echo "== sorvane load: the files merged and resolved by a completion engine"
exec build-demo/tools/sorvane load examples/notes/*.vala examples/notes/*.vapi
