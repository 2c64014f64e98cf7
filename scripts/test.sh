#!/usr/bin/env bash
# Runs the whole test suite twice: in a normal build, and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

[ -f build-test/build.ninja ] || meson setup build-test >/dev/null
ninja -C build-test
meson test -C build-test --print-errorlogs --num-processes "$jobs"

[ -f build-sanitize/build.ninja ] ||
  meson setup build-sanitize -Db_sanitize=address,undefined -Db_lundef=false >/dev/null
ninja -C build-sanitize
meson test -C build-sanitize --print-errorlogs --num-processes "$jobs"

# ThreadSanitizer on the suites that run parser threads, on request (SORVANE_TSAN=1).
# GLib's slice allocator hides its own locking from TSan, so plain malloc is used there.
# Twenty engines at once instead of a hundred: each parse's large stack gets a shadow of
# about 100 MiB under TSan. The language server's suites are left out: GIO runs its
# stream operations on worker threads and hands their data over under GLib's own locks,
# which TSan cannot see, so it reports GIO's internals there.
if [ "${SORVANE_TSAN:-0}" = 1 ]; then
  [ -f build-tsan/build.ninja ] || meson setup build-tsan -Db_sanitize=thread -Db_lundef=false >/dev/null
  ninja -C build-tsan
  G_SLICE=always-malloc SORVANE_TEST_ENGINES=20 TSAN_OPTIONS=halt_on_error=1 \
    meson test -C build-tsan --num-processes 3 --print-errorlogs \
    engine parser merger nesting fuzz-regressions remerge completion vala cli
fi

echo "All tests passed, with and without sanitizers."
