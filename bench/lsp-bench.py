#!/usr/bin/env python3
"""sorvane-lsp on a corpus project, measured by the client over stdio.

usage: lsp-bench.py SERVER [--project DIR] [--sites N] [--seed S] [--misses FILE] [--repeat N]

1. From initialize to the first non-empty completion at a member site (polled every
   10 ms), and to the end of the indexing progress.
2. At each site: didChange cutting the text at the site (the range from the cursor to
   the end removed, as an editor sends it), then at once completion;
   recall per kind (the cut name among the items) and the latency of the completion
   response (median, 95th percentile, max), timed by the client from writing the request
   to reading the response; then didChange putting the text back.
3. The server's peak resident memory (VmHWM) at the end.
"""
import argparse
import os
import random
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lspclient import Server  # noqa: E402

KEYWORDS = set("""abstract as async base break case catch class const construct continue default
delegate delete do dynamic else ensures enum errordomain extern false finally for foreach get
if in inline interface internal is lock namespace new null out override owned private
protected public ref requires return set signal sizeof static struct switch this throw throws
true try typeof unowned value var virtual void weak while yield""".split())

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
MEMBER = re.compile(r"(?<![\w.])(" + IDENT + r")\.(" + IDENT + r")\b")
BARE = re.compile(r"(?<![\w.@])(" + IDENT + r")\b(?!\s*\.)")


def code_part(line):
    """The line with strings, characters and a trailing comment blanked out."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            if c == quote:
                quote = None
            out.append(" ")
        elif c in "\"'":
            quote = c
            out.append(" ")
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def draw_sites(root, per_kind, seed):
    """Member sites: a name after recv. (plain identifier receiver) in a body line, cut
    whole. Scope sites: a bare name of three letters or more in a body line, cut after
    its first two letters. Body lines: indented by two levels or more, outside block
    comments; files of codegen/ and ccode/ only."""
    member, scope = [], []
    for sub in ("codegen", "ccode"):
        folder = os.path.join(root, sub)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".vala"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
            in_comment = False
            for n, line in enumerate(lines):
                stripped = line.strip()
                if in_comment:
                    in_comment = "*/" not in stripped
                    continue
                if stripped.startswith("/*"):
                    in_comment = "*/" not in stripped
                    continue
                if not line.startswith("\t\t") and not line.startswith("        "):
                    continue
                code = code_part(line)
                for m in MEMBER.finditer(code):
                    recv, field = m.group(1), m.group(2)
                    if recv in ("this", "base") or recv[0].isupper():
                        continue
                    member.append((path, n, m.start(2), field, "member"))
                for m in BARE.finditer(code):
                    word = m.group(1)
                    if len(word) < 3 or word in KEYWORDS or m.start() > 0 and code[m.start() - 1] == ".":
                        continue
                    scope.append((path, n, m.start(1), word, "scope"))
    rng = random.Random(seed)
    rng.shuffle(member)
    rng.shuffle(scope)
    return member[:per_kind] + scope[:per_kind]


def utf16(text):
    return len(text.encode("utf-16-le")) // 2


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def vm_hwm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--project", default=os.path.join(here, "..", "..", "shared", "corpus", "vala-compiler"))
    ap.add_argument("--sites", type=int, default=200)
    ap.add_argument("--seed", type=int, default=9)
    ap.add_argument("--misses", default="lsp-bench-misses.txt")
    ap.add_argument("--repeat", type=int, default=1,
                    help="ask each site's completion N times and keep the fastest (a busy machine's noise)")
    args = ap.parse_args()
    root = os.path.realpath(args.project)
    sites = draw_sites(root, args.sites, args.seed)
    texts = {}
    for path, *_ in sites:
        if path not in texts:
            with open(path, encoding="utf-8") as f:
                texts[path] = f.read()

    os.environ["SORVANE_LSP_TIMING"] = "1"
    s = Server(os.path.realpath(args.server), root, echo=False, threaded=False)
    t0 = time.perf_counter()
    s.initialize()
    # The first member site's file, opened as an editor would right away.
    first = next(site for site in sites if site[4] == "member")
    path, line, col, name, _ = first
    doc = "file://" + path
    s.notify("textDocument/didOpen", {"textDocument": {"uri": doc, "languageId": "vala", "version": 1,
                                                        "text": texts[path]}})
    lines = texts[path].split("\n")
    position = {"line": line, "character": utf16(lines[line][:col])}
    while True:
        reply = s.request("textDocument/completion", {"textDocument": {"uri": doc}, "position": position}, 60)
        if reply.get("result") and reply["result"]["items"]:
            break
        time.sleep(0.01)
    first_completion = time.perf_counter() - t0
    s.wait_indexed(120)
    indexed = time.perf_counter() - t0
    s.notify("textDocument/didClose", {"textDocument": {"uri": doc}})

    timing_lines = len(s.stderr_lines)
    latencies = {"member": [], "scope": []}
    hits = {"member": 0, "scope": 0}
    misses = []
    opened = None
    version = 1
    for path, line, col, name, kind in sites:
        doc = "file://" + path
        text = texts[path]
        if opened != path:
            if opened:
                s.notify("textDocument/didClose", {"textDocument": {"uri": "file://" + opened}})
            s.notify("textDocument/didOpen", {"textDocument": {"uri": doc, "languageId": "vala", "version": 1,
                                                                "text": text}})
            opened = path
        lines = text.split("\n")
        keep = col if kind == "member" else col + 2
        cut_line = lines[line][:keep]
        # As an editor sends it: the range from the cursor to the end, removed.
        cursor = {"line": line, "character": utf16(cut_line)}
        end = {"line": len(lines) - 1, "character": utf16(lines[-1])}
        removed = "\n".join([lines[line][keep:]] + lines[line + 1:])
        version += 1
        s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": version},
                                             "contentChanges": [{"range": {"start": cursor, "end": end}, "text": ""}]})
        best = None
        for _ in range(max(1, args.repeat)):
            t = time.perf_counter()
            reply = s.request("textDocument/completion", {"textDocument": {"uri": doc}, "position": cursor})
            took = (time.perf_counter() - t) * 1000
            best = took if best is None else min(best, took)
        latencies[kind].append(best)
        labels = [i["label"] for i in (reply.get("result") or {}).get("items", [])]
        if name in labels:
            hits[kind] += 1
        else:
            misses.append("%s:%d:%d  %s  %s  (%d items: %s)" % (os.path.relpath(path, root), line + 1, col + 1, kind,
                                                                name, len(labels), " ".join(labels[:8])))
        version += 1
        s.notify("textDocument/didChange", {"textDocument": {"uri": doc, "version": version},
                                             "contentChanges": [{"range": {"start": cursor, "end": cursor},
                                                                 "text": removed}]})
    rss = vm_hwm(s.proc.pid)
    server_ms = [float(l.split()[3]) for l in s.stderr_lines[timing_lines:]
                 if l.startswith("sorvane-lsp: timing textDocument/completion ")]
    s.request("shutdown")
    s.notify("exit")
    s.proc.wait(20)

    print("project %s: %d member and %d scope sites (seed %d)" % (
        os.path.basename(root), len(latencies["member"]), len(latencies["scope"]), args.seed))
    print("initialize to the first non-empty completion: %.0f ms" % (first_completion * 1000))
    print("initialize to the end of indexing:            %.0f ms" % (indexed * 1000))
    for kind in ("member", "scope"):
        v = latencies[kind]
        if not v:
            continue
        print("%-6s recall %5.1f %%  latency median %.2f ms, p95 %.2f ms, max %.2f ms" % (
            kind, 100 * hits[kind] / len(v), statistics.median(v), percentile(v, 95), max(v)))
    if server_ms:
        print("the server's own time per completion: median %.2f ms, p95 %.2f ms, max %.2f ms" % (
            statistics.median(server_ms), percentile(server_ms, 95), max(server_ms)))
    print("peak resident memory of the server: %.0f MiB" % rss)
    with open(args.misses, "w") as f:
        f.write("\n".join(misses) + "\n")
    print("%d misses written to %s" % (len(misses), args.misses))


if __name__ == "__main__":
    main()
