#!/usr/bin/env bash
# The command-line tool, driven as users and scripts drive it: each command on the
# example project, the JSON read back, and the failures (status 2, one line on stderr).
set -u
tool="$1"
fixtures="$2"
examples="$3"
fail=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected [$2], got [$3]"; fail=1; else echo "ok: $1"; fi
}
# Runs python on the JSON read from standard input; the script prints what to compare.
json() { python3 -c "import json, sys; data = json.load(sys.stdin); $1"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tab=$'\t'
# Paths print relative to the working directory when they lie below it.
cd "$examples"

# ---- parse
out=$("$tool" parse "$fixtures/cli/good.vala" "$fixtures/cli/bad.vala" 2>/dev/null); status=$?
check "parse status with syntax errors" 0 "$status"
check "parse summary line" "2 files, 1 errors, 0 warnings" "$(tail -n 1 <<<"$out")"
# The place is whatever libvala prints for a source reference; the rest is ours.
check "parse error line" "bad.vala:2.14-2.14: error: syntax error, expected identifier" \
  "$(grep -o 'bad.vala:.*' <<<"$out")"
check "parse the example" "7 files, 0 errors, 0 warnings" "$("$tool" parse notes/* 2>&1)"
# Nesting deeper than the parser's limit is an error of its file, not a crash.
printf 'void f () { var x = %s1%s; }\n' "$(printf '(%.0s' $(seq 5000))" "$(printf ')%.0s' $(seq 5000))" >"$scratch/deep.vala"
check "parse deep nesting" "deep.vala:1.276-1.276: error: too deeply nested: more than 256 levels of brackets|1 files, 1 errors, 0 warnings" \
  "$("$tool" parse "$scratch/deep.vala" 2>/dev/null | sed 's|.*/deep.vala|deep.vala|' | paste -sd '|')"

# ---- index: the summary line, nothing else on either stream when stderr is no terminal
out=$("$tool" index notes 2>"$scratch/err"); status=$?
check "index status" 0 "$status"
check "index summary" "indexed 9 files" "$(cut -d, -f1 <<<"$out")"
check "index summary form" 1 "$(grep -cE '^indexed [0-9]+ files, [0-9]+ symbols, [0-9]+ of [0-9]+ data types unresolved, parse [0-9.]+s merge [0-9.]+s resolve [0-9.]+s total [0-9.]+s$' <<<"$out")"
check "index prints no progress to a file" "" "$(cat "$scratch/err")"
# At exit the model is left to the process, unless the traces are shown: then they end
# with its teardown, as in a library user's process.
check "index with traces shown: the model's teardown is traced last" \
  "codedom:36: CodeDom destroy|codedom:43: CodeDom destroyed" \
  "$(G_MESSAGES_DEBUG=Sorvane "$tool" index notes 2>&1 >/dev/null | grep -o 'codedom:[0-9]*: CodeDom destroy.*' | paste -sd '|')"
# On a terminal, one line rewritten in place, then erased ("script" gives a terminal).
if command -v script >/dev/null; then
  out=$(script -qec "$tool index notes 2>&1 >/dev/null" /dev/null | tr '\r' '\n')
  check "index shows progress on a terminal" "indexing: 9 of 9 files merged" \
    "$(grep -o 'indexing: [0-9]* of [0-9]* files merged' <<<"$out" | tail -n 1)"
fi
# The packages a project's build names come with its folder; a dependency without a
# binding is no error.
mkdir "$scratch/built"
printf "project('p', 'vala', 'c')\nexecutable('p', 'p.vala', dependencies : [dependency('gio-2.0'), dependency('threads')])\n" >"$scratch/built/meson.build"
echo 'void main () {}' >"$scratch/built/p.vala"
check "index loads the packages a build names" "indexed 4 files" \
  "$("$tool" index "$scratch/built" 2>/dev/null | cut -d, -f1)"
check "index a package from a --vapidir folder" "indexed 4 files" \
  "$("$tool" index --vapidir notes --pkg clock notes/main.vala 2>/dev/null | cut -d, -f1)"

# Hidden folders and build folders are not entered; the folder named is, whatever it is.
project="$scratch/project"
mkdir -p "$project/src/deep" "$project/.git" "$project/_build/meson-private" "$project/out" "$project/docs"
echo 'class Top {}' >"$project/top.vala"
echo 'class Deep {}' >"$project/src/deep/deep.vala"
printf 'class Gen\n\tpass\n' >"$project/src/gen.gs"
echo 'namespace Bound { public void f (); }' >"$project/src/bound.vapi"
echo 'class Hidden {}' >"$project/.git/hidden.vala"
echo 'class Built {}' >"$project/_build/built.vala"
touch "$project/out/build.ninja"
echo 'class Out {}' >"$project/out/out.vala"
echo 'not vala' >"$project/docs/readme.txt"
ln -s "$project" "$project/docs/loop"  # a link back up the tree is not followed
check "index walks folders" "indexed 6 files" "$("$tool" index "$project" 2>/dev/null | cut -d, -f1)"
check "index: the walked files" "src/bound.vapi|src/deep/deep.vala|src/gen.gs|top.vala" \
  "$("$tool" dump "$project" 2>/dev/null | sed -n "s|^${tab}source: $project/||p" | sort | paste -sd '|')"
# gio-2.0 depends on glib-2.0 and gobject-2.0, which are always there: each counts once.
check "index a package with its dependencies" "indexed 4 files" \
  "$("$tool" index --pkg gio-2.0 "$project/top.vala" 2>/dev/null | cut -d, -f1)"

# ---- complete: line and column count from 1, the column in characters
names() { cut -d' ' -f1 | head -n "$1" | paste -sd ' '; }
# The members of Notes.Shelf found among the candidates, in a fixed order: the ranking
# is the completion layer's business, not the tool's.
own_members() { cut -d' ' -f1 | grep -xE 'add|added|first|foreach|get|size' | sort | paste -sd ' '; }
# main.vala line 9 is "    shelf.add (note);": column 11 is right after the dot.
out=$("$tool" complete --project notes notes/main.vala 9:11 2>"$scratch/err"); status=$?
check "complete status" 0 "$status"
check "complete: the generic container's own members" "add added first foreach get size" \
  "$(own_members <<<"$out")"
check "complete: then what it inherits" 1 "$(grep -cE '^notify +signal ' <<<"$out")"
check "complete prints nothing on stderr" "" "$(cat "$scratch/err")"
check "complete before the dot: the prefix" "shelf" "$("$tool" complete --project notes notes/main.vala 9:10 2>/dev/null | names 1)"
check "complete in scope" "args first note shelf store" \
  "$("$tool" complete --project notes notes/main.vala 11:1 2>/dev/null | grep -E ' (parameter|local-variable) ' | cut -d' ' -f1 | sort | paste -sd ' ')"

# A live buffer from standard input, as an editor sends it while "shelf." is being typed:
# it does not parse, and the answer is the same, with nothing on stderr.
# The buffer's path is spelled otherwise than FILE's: both name one file.
out=$(sed '10a\    shelf.' notes/main.vala |
  "$tool" complete --project notes --buffer "$examples/notes/../notes/main.vala=-" notes/main.vala 11:11 2>"$scratch/err")
check "complete on a buffer being typed" "add added first foreach get size" "$(own_members <<<"$out")"
check "complete on a buffer: nothing on stderr" "" "$(cat "$scratch/err")"
# Columns count characters: the line holds 23 characters in 24 bytes.
printf 'int main () {\n    var shelf = new Notes.Shelf<Notes.Note> ();\n    print ("\xc3\xa9"); shelf.\n}\n' >"$scratch/typed.vala"
check "complete after a multi-byte character" "add added first foreach get size" \
  "$("$tool" complete --project notes --buffer "notes/main.vala=$scratch/typed.vala" notes/main.vala 3:24 2>/dev/null | own_members)"
"$tool" complete --project notes --buffer "notes/main.vala=$scratch/typed.vala" notes/main.vala 3:25 >/dev/null 2>&1
check "complete one column past a multi-byte line's end" 2 "$?"

check "complete in a file that exists only as a buffer" "add added first foreach get size" \
  "$("$tool" complete --project notes --buffer "notes/unsaved.vala=$scratch/typed.vala" notes/unsaved.vala 3:24 2>/dev/null | own_members)"

check "complete --json" "add method notes/shelf.vala 13 True|description file info kind line name" \
  "$("$tool" complete --json --project notes notes/main.vala 9:11 2>/dev/null | json '
add = next(c for c in data if c["name"] == "add")
print(add["name"], add["kind"], add["file"], add["line"], add["info"] is None or isinstance(add["info"], str))
print(" ".join(sorted({k for c in data for k in c})))' | paste -sd '|')"
printf 'void f () {\n    nosuch.\n}\n' >"$scratch/unknown.vala"
check "complete --json with nothing to offer" "[]" \
  "$("$tool" complete --json "$scratch/unknown.vala" 2:12 2>/dev/null | json 'print(json.dumps(data))')"

# ---- info
out=$("$tool" info --project notes notes/main.vala 9:6 2>/dev/null); status=$?
check "info status" 0 "$status"
check "info on a local" "shelf  local-variable|Notes.Shelf<Notes.Note> shelf|declared at notes/main.vala:3" "$(paste -sd '|' <<<"$out")"
check "info --json on a member" "add method notes/shelf.vala 13" \
  "$("$tool" info --json --project notes notes/main.vala 9:12 2>/dev/null | json 'print(data["name"], data["kind"], data["file"], data["line"])')"
"$tool" info --project notes notes/main.vala 2:1 >"$scratch/out" 2>"$scratch/err"; status=$?
check "info where nothing is known" "1 0 1" "$status $(wc -c <"$scratch/out") $(wc -l <"$scratch/err")"
out=$("$tool" info --json --project notes notes/main.vala 2:1 2>/dev/null); status=$?
check "info --json where nothing is known" "1 None" "$status $(json 'print(data)' <<<"$out")"

# ---- outline
out=$("$tool" outline notes/shelf.vala 2>/dev/null); status=$?
check "outline status" 0 "$status"
check "outline tree" "namespace Notes  line 1|  class Shelf  line 3|    field items  line 4|    property size  line 6|    signal added  line 11" \
  "$(head -n 5 <<<"$out" | paste -sd '|')"
check "outline of a Genie file" "namespace Notes  line 3|  class Search  line 4|    property words  line 5|    creation-method Search  line 7|    method run  line 10" \
  "$("$tool" outline notes/search.gs 2>/dev/null | paste -sd '|')"
check "outline json" "Notes namespace 1|Note class 21|title property 22|tagged signal 29|Note creation-method 31" \
  "$("$tool" outline --json notes/note.vala 2>/dev/null | json '
note = data[0]["children"][1]
for item in [data[0], note] + [c for c in note["children"] if c["name"] in ("title", "tagged", "Note")]:
    print(item["name"], item["kind"], item["line"])' | paste -sd '|')"

# ---- dump
good="$fixtures/cli/good.vala"
out=$("$tool" dump "$good" 2>/dev/null); status=$?
check "dump status" 0 "$status"
check "dump symbol tree" \
  "Namespace public Demo    - [(1 - 5) $good]|${tab}Class public Greeter : GLib.Object    - [(2 - 4) $good]|${tab}${tab}public void hello ()    - [(3 - 3) $good]" \
  "$(grep -A 2 '^Namespace public Demo ' <<<"$out" | paste -sd '|')"
check "dump source files" "${tab}source: $good|${tab}${tab}using directives:|${tab}${tab}${tab}using: GLib" \
  "$(grep -A 2 "^${tab}source: $good\$" <<<"$out" | paste -sd '|')"
check "dump ends with its time" "Dump done in" "$(tail -n 1 <<<"$out" | cut -d" " -f1-3)"
check "dump --filter" "Demo.Greeter  Class public Greeter : GLib.Object    - [(2 - 4) $good]|Demo.Greeter.hello  public void hello ()    - [(3 - 3) $good]|3 symbols match 'Greeter'" \
  "$("$tool" dump --filter Greeter "$good" 2>/dev/null | grep -v '^Demo.Greeter..new ' | paste -sd '|')"

# ---- help and version
check "help lists the commands" "index complete info outline dump parse" \
  "$("$tool" --help | awk '/^Commands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}' | paste -sd ' ')"
check "command help" 1 "$("$tool" index --help | grep -c -- '--vapidir=DIR')"
check "help for a command, the other way" "$("$tool" outline --help)" "$("$tool" help outline)"
check "version" 1 "$("$tool" --version | grep -cE '^sorvane [0-9]+\.[0-9]+\.[0-9]+$')"

# ---- failures: status 2, one line on stderr starting with the tool's name, no output.
printf '\xff\xfe not text\n' >"$scratch/binary.txt"
while IFS='|' read -r description args; do
  eval "set -- $args"
  "$tool" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null; status=$?
  verdict="$status $(wc -l <"$scratch/err") $(grep -c '^sorvane: ' "$scratch/err") $(wc -c <"$scratch/out")"
  check "fails: $description" "2 1 1 0" "$verdict"
done <<EOT
no command|
unknown command|frobnicate
unknown option before the command|--frobnicate
the old load command|load notes/note.vala
unknown option|index --frobnicate notes
option of another command|parse --json notes/note.vala
option without its value|outline notes/note.vala --pkg
index without a path|index
index a missing file|index /nonexistent/file.vala
index an unknown package|index --pkg no-such-package-1.0 notes
dump without a path|dump
dump a missing file|dump /nonexistent/file.vala
parse without a file|parse
parse a missing file|parse /nonexistent/file.vala
parse a folder|parse notes
outline without a file|outline
outline a missing file|outline /nonexistent/file.vala
outline a folder|outline notes
outline two files|outline notes/note.vala notes/main.vala
outline with a missing project folder|outline --project /nonexistent notes/note.vala
malformed buffer option|outline --buffer notes/note.vala notes/note.vala
unreadable buffer file|outline --buffer notes/note.vala=/nonexistent notes/note.vala
buffer that is not text|outline --buffer notes/note.vala=$scratch/binary.txt notes/note.vala
complete without a position|complete notes/main.vala
complete without arguments|complete
complete a missing file|complete /nonexistent/file.vala 1:1
complete with an unreadable buffer|complete --json --buffer notes/main.vala=/nonexistent notes/main.vala 1:1
complete with two buffers on standard input|complete --buffer notes/main.vala=- --buffer notes/note.vala=- notes/main.vala 1:1
info a missing file|info --json /nonexistent/file.vala 1:1
info without a position|info notes/main.vala
EOT
# Positions: two positive numbers, inside the file (main.vala has 25 lines and a
# last, empty one after the final newline; line 1 has 26 characters).
for position in 12 a:b 1: :1 -1:2 +1:2 "1 :2" 1:2:3 0:1 1:0 99:1 27:1 1:28 1:99999999999; do
  "$tool" complete --json notes/main.vala "$position" >"$scratch/out" 2>"$scratch/err"; status=$?
  check "fails: position [$position]" "2 1 0" "$status $(wc -l <"$scratch/err") $(wc -c <"$scratch/out")"
done
check "the last line is a line" 0 "$("$tool" complete notes/main.vala 26:1 >/dev/null 2>&1; echo $?)"
check "the end of a line is a column" 0 "$("$tool" complete notes/main.vala 1:27 >/dev/null 2>&1; echo $?)"
check "the position message" "sorvane: complete: position 1:28 is outside notes/main.vala: column 28 is past the end of line 1 (it has 26 characters)" \
  "$("$tool" complete notes/main.vala 1:28 2>&1 >/dev/null)"
err=$("$tool" parse /nonexistent/file.vala 2>&1 >/dev/null)
check "the message names the command and the file" "sorvane: parse: cannot read /nonexistent/file.vala" "$err"
exit $fail
