#!/usr/bin/env bash
# Builds the language server's fuzz target and runs it.
#
#   bash fuzz/run-lsp.sh [JOBS [SECONDS]]       defaults: 4 jobs, 900 seconds in all
#
# Runs in libFuzzer's fork mode, like run.sh, in the same build folder. Each input is a
# script of messages (tests/support/lspdriver.hpp); the seeds are fuzz/lsp-seeds and
# editor sessions made from pieces of the corpus and the tests' fixtures (each opened,
# asked about at spread places, edited and closed). The growing corpus is kept in
# build-fuzz/fuzz-lsp-corpus, crashes, hangs and leaks in build-fuzz/fuzz-lsp-artifacts.
fuzz_target=fuzz-lsp
source "$(dirname "$0")/setup.sh"

seeds="$build/fuzz-lsp-seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  cp fuzz/lsp-seeds/* tests/fixtures/lsp-scripts/* "$seeds"/ 2>/dev/null || true
  python3 - "$seeds" tests/fixtures ../shared/corpus /work/shared/corpus <<'PY'
import hashlib, json, os, random, sys
out = sys.argv[1]
random.seed(7)
pieces = []
for root in sys.argv[2:]:
    if not os.path.isdir(root):
        continue
    for dirpath, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if name.endswith(('.vala', '.vapi', '.gs')):
                pieces.append(os.path.join(dirpath, name))
random.shuffle(pieces)

def message(method, params, id=None):
    m = {"jsonrpc": "2.0", "method": method, "params": params}
    if id is not None:
        m["id"] = id
    return "M" + json.dumps(m, ensure_ascii=False)

for n, path in enumerate(pieces[:400]):
    try:
        text = open(path, encoding="utf-8").read()
    except UnicodeDecodeError:
        continue
    lines = text.split("\n")
    start = random.randrange(max(1, len(lines) - 120))
    text = "\n".join(lines[start:start + 120])
    lines = text.split("\n")
    uri = "%G" if path.endswith(".gs") else random.choice(["%A", "%N"])
    places = []
    for _ in range(4):
        line = random.randrange(len(lines))
        places.append({"line": line, "character": random.randrange(len(lines[line]) + 2)})
    records = ["I%d" % random.randrange(16), "W",
               message("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "vala",
                                                                 "version": 1, "text": text}}), "W"]
    for k, place in enumerate(places):
        method = ["textDocument/completion", "textDocument/hover", "textDocument/definition"][k % 3]
        records.append(message(method, {"textDocument": {"uri": uri}, "position": place}, id=k + 1))
    records.append(message("textDocument/documentSymbol", {"textDocument": {"uri": uri}}, id=9))
    edit = places[0]
    records.append(message("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2},
        "contentChanges": [{"range": {"start": edit, "end": places[1]}, "text": random.choice(["", ".", "x.", "\n"])}]}))
    records.append(message("textDocument/completion", {"textDocument": {"uri": uri}, "position": edit}, id=10))
    records.append(message("textDocument/didClose", {"textDocument": {"uri": uri}}))
    script = "\n%%\n".join(records).encode()
    open(os.path.join(out, hashlib.sha1(script).hexdigest()), "wb").write(script)
PY
fi

mkdir -p "$build/fuzz-lsp-corpus" "$build/fuzz-lsp-artifacts"
cd "$build"
exec ./fuzz/fuzz-lsp -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=10 -max_len=65536 -rss_limit_mb=4096 \
  -dict="$top/fuzz/lsp.dict" -artifact_prefix=fuzz-lsp-artifacts/ fuzz-lsp-corpus fuzz-lsp-seeds
