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
echo
echo "== sorvane complete: \"shelf.\" typed on line 11 of main.vala (a Notes.Shelf<Notes.Note>),"
echo "   sent as an unsaved buffer; the first 12 candidates"
candidates=$(sed '10a\    shelf.' examples/notes/main.vala |
  "$sorvane" complete --project examples/notes --buffer examples/notes/main.vala=- \
    examples/notes/main.vala 11:11)
head -n 12 <<<"$candidates"
echo
echo "== sorvane info: the method under the cursor at line 9, column 12"
"$sorvane" info --project examples/notes examples/notes/main.vala 9:12
