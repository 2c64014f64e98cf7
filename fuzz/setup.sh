# The part of fuzz/run.sh and fuzz/run-lsp.sh that is the same: sourced by both, with
# their arguments. Sets `top` (the checkout, and the working folder), `jobs`, `seconds`
# and `build`, configures build-fuzz (clang, ASan+UBSan) when it is not there yet, builds
# the target named by `fuzz_target`, and exports the sanitizers' options for the run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="${1:-4}"
seconds="${2:-900}"
build=build-fuzz

[ -f "$build/build.ninja" ] ||
  CC=clang-14 CXX=clang++-14 meson setup "$build" -Dfuzzing=true -Dtests=false \
    -Db_sanitize=address,undefined -Db_lundef=false -Dintrospection=disabled \
    -Dc_args=-fno-sanitize=function -Dcpp_args=-fno-sanitize=function >/dev/null
ninja -C "$build" "fuzz/$fuzz_target"

export G_SLICE=always-malloc
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$top/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
