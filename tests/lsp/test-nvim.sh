#!/usr/bin/env bash
# Neovim's built-in LSP client against sorvane-lsp on a copy of the fixture project.
# usage: test-nvim.sh SERVER FIXTURE_FOLDER
set -u
server="$1"
fixture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v nvim >/dev/null; then
  echo "nvim is not installed (scripts/deps.sh installs it)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$fixture" "$work/shelf"
export SORVANE_LSP="$server" SORVANE_ROOT="$(cd "$work/shelf" && pwd -P)" SORVANE_NVIM_OUT="$work/got.json"
HOME="$work" timeout 120 nvim --headless --clean -n -c "luafile $here/nvim-client.lua" >/dev/null 2>"$work/nvim.log"
status=$?
cat "$work/nvim.log"
if [ ! -s "$work/got.json" ]; then
  echo "FAIL: Neovim wrote nothing (status $status)"
  exit 1
fi
exec python3 - "$work/got.json" <<'PY'
import json, sys
got = json.load(open(sys.argv[1]))
print(json.dumps(got, indent=1)[:2000])
fail = []
def check(what, ok):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        fail.append(what)
check("no errors", not got["errors"])
check("initialized", got.get("initialized") is True)
check("indexing ended", got.get("indexed") is True)
check("completion and hover declared", got.get("capabilities") == {"completion": True, "hover": True})
check("completion after 'book.' offers its members", got.get("completion", [])[:3] == ["describe", "pages", "title"])
check("hover shows the declaration", (got.get("hover") or "").startswith("```vala\npublic string describe ()"))
check("document symbols", got.get("symbols", [])[:3] == ["Shelf", "Shelf.Book", "Shelf.Book.title"]
      and "Shelf.Genre.POETRY" in got.get("symbols", []))
check("the client stopped the server", got.get("stopped") is True)
sys.exit(1 if fail else 0)
PY
