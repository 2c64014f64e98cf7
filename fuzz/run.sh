#!/usr/bin/env bash
# Builds the fuzz target and runs it.
#
#   bash fuzz/run.sh [JOBS [SECONDS]]       defaults: 4 jobs, 900 seconds in all
#
# Runs in libFuzzer's fork mode: a crash, hang or leak is saved and the run goes on.
# Seeds come from the binding files, the tests' fixtures and ../shared/corpus (when
# present), cut into pieces of at most 16 KiB and prefixed with the grammar byte ('V'
# or 'G'; lower case for every other piece: the engine with extended inference). The growing corpus is kept in build-fuzz/fuzz-corpus, crashes, hangs and
# leaks in build-fuzz/fuzz-artifacts.
fuzz_target=fuzz-engine
source "$(dirname "$0")/setup.sh"

seeds="$build/fuzz-seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  python3 - "$seeds" /usr/share/vala-0.56/vapi tests/fixtures ../shared/corpus /work/shared/corpus <<'PY'
import hashlib, os, sys
out = sys.argv[1]
limit = 16 * 1024
for root in sys.argv[2:]:
    if not os.path.isdir(root):
        continue
    for dirpath, _, names in os.walk(root):
        for name in names:
            if not name.endswith(('.vala', '.vapi', '.gs')):
                continue
            data = open(os.path.join(dirpath, name), 'rb').read()
            prefix = b'G' if name.endswith('.gs') else b'V'
            # Cut at line ends, so that each piece is a run of whole lines.
            start = 0
            while start < len(data):
                end = min(len(data), start + limit)
                if end < len(data):
                    cut = data.rfind(b'\n', start, end)
                    end = cut + 1 if cut > start else end
                piece = data[start:end]
                # Every other piece goes to the engine with extended inference (a
                # lower-case grammar byte).
                lower = hashlib.sha1(piece).digest()[0] & 1
                piece = (prefix.lower() if lower else prefix) + piece
                digest = hashlib.sha1(piece).hexdigest()
                open(os.path.join(out, digest), 'wb').write(piece)
                start = end
PY
fi

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
cd "$build"
exec ./fuzz/fuzz-engine -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=2 -max_len=16384 -rss_limit_mb=4096 \
  -artifact_prefix=fuzz-artifacts/ fuzz-corpus fuzz-seeds
