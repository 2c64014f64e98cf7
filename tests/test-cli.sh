#!/usr/bin/env bash
# The command-line tool: output lines, the summary line and exit statuses.
set -u
tool="$1"
fixtures="$2"
fail=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected [$2], got [$3]"; fail=1; else echo "ok: $1"; fi
}

out=$("$tool" parse "$fixtures/cli/good.vala" "$fixtures/cli/bad.vala" 2>/dev/null); status=$?
check "parse status with syntax errors" 0 "$status"
check "summary line" "2 files, 1 errors, 0 warnings" "$(tail -n 1 <<<"$out")"
# The place is whatever libvala prints for a source reference; the rest is ours.
check "error line" "bad.vala:2.14-2.14: error: syntax error, expected identifier" \
  "$(grep -o 'bad.vala:.*' <<<"$out")"

out=$("$tool" load "$fixtures/cli/good.vala" 2>/dev/null); status=$?
check "load status" 0 "$status"
check "load outline" "$fixtures/cli/good.vala|  public Demo|    public Greeter : GLib.Object" \
  "$(head -n 3 <<<"$out" | paste -sd '|')"
check "load summary" "3 files in the model (with the glib bindings)," "$(tail -n 1 <<<"$out" | cut -d" " -f1-9)"
"$tool" load /nonexistent/file.vala >/dev/null 2>&1; check "load unreadable file" 2 "$?"

out=$("$tool" dump "$fixtures/cli/good.vala" 2>/dev/null); status=$?
check "dump status" 0 "$status"
tab=$'\t'
good="$fixtures/cli/good.vala"
check "dump symbol tree" \
  "Namespace public Demo    - [(1 - 5) $good]|${tab}Class public Greeter : GLib.Object    - [(2 - 4) $good]|${tab}${tab}public void hello ()    - [(3 - 3) $good]" \
  "$(grep -A 2 '^Namespace public Demo ' <<<"$out" | paste -sd '|')"
check "dump source files" "${tab}source: $good|${tab}${tab}using directives:|${tab}${tab}${tab}using: GLib" \
  "$(grep -A 2 "^${tab}source: $good\$" <<<"$out" | paste -sd '|')"
check "dump summary" "Dump done. Symbols" "$(grep '^Dump done\. ' <<<"$out" | cut -d" " -f1-3)"
check "dump ends with its time" "Dump done in" "$(tail -n 1 <<<"$out" | cut -d" " -f1-3)"
"$tool" dump >/dev/null 2>&1; check "dump missing argument" 2 "$?"
"$tool" dump /nonexistent/file.vala >/dev/null 2>&1; check "dump unreadable file" 2 "$?"

"$tool" parse >/dev/null 2>&1; check "missing argument" 2 "$?"
err=$("$tool" parse /nonexistent/file.vala 2>&1 >/dev/null); status=$?
check "unreadable file status" 2 "$status"
check "unreadable file message" "sorvane: parse: cannot read /nonexistent/file.vala" "$err"
"$tool" parse "$fixtures" >/dev/null 2>&1; check "directory" 2 "$?"
"$tool" frobnicate >/dev/null 2>&1; check "unknown command" 2 "$?"
"$tool" >/dev/null 2>&1; check "no command" 2 "$?"
exit $fail
