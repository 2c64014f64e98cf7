#!/usr/bin/env python3
"""sorvane-lsp under a large document and a flood of edits: what the next request waits.

usage: lsp-flood.py SERVER [--lines N] [--edits E]
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lspclient import Server  # noqa: E402

DOC = "file:///nonexistent/flood.vala"
UNIT = "class C%d { public int f; public void m () { var x = 1; } }\n"


def hover(s):
    return s.request("textDocument/hover", {"textDocument": {"uri": DOC},
                                            "position": {"line": 3, "character": 8}}, timeout=600)


def insert_at(line, version):
    return {"textDocument": {"uri": DOC, "version": version},
            "contentChanges": [{"range": {"start": {"line": line, "character": 0},
                                          "end": {"line": line, "character": 0}}, "text": "x"}]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--lines", type=int, default=100000)
    ap.add_argument("--edits", type=int, default=2000)
    args = ap.parse_args()

    s = Server(args.server, echo=False)
    s.initialize(capabilities={})
    s.notify("textDocument/didOpen", {"textDocument": {"uri": DOC, "languageId": "vala", "version": 1,
                                                       "text": "class A {}\n"}})
    text = "".join(UNIT % i for i in range(args.lines))
    start = time.time()
    s.notify("textDocument/didChange", {"textDocument": {"uri": DOC, "version": 2},
                                        "contentChanges": [{"text": text}]})
    hover(s)
    print("whole text of %.1f MB (%d lines): next request answered after %.3f s"
          % (len(text) / 1e6, args.lines, time.time() - start))
    version = 3
    for where, line in (("first", 0), ("last", args.lines - 1)):
        start = time.time()
        for _ in range(args.edits):
            s.notify("textDocument/didChange", insert_at(line, version))
            version += 1
        hover(s)
        print("%d one-character changes on the %s line: next request answered after %.3f s"
              % (args.edits, where, time.time() - start))
    start = time.time()
    changes = [insert_at(i * (args.lines // args.edits), 0)["contentChanges"][0] for i in range(args.edits)]
    s.notify("textDocument/didChange", {"textDocument": {"uri": DOC, "version": version},
                                        "contentChanges": changes})
    hover(s)
    print("one change of %d edits spread over the text: next request answered after %.3f s"
          % (args.edits, time.time() - start))
    status = open("/proc/%d/status" % s.proc.pid).read()
    print("server peak resident memory:", status.split("VmHWM:")[1].split("\n")[0].strip())
    s.request("shutdown")
    s.notify("exit")
    s.proc.wait(60)


if __name__ == "__main__":
    main()
