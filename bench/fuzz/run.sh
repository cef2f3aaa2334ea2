#!/usr/bin/env bash
# Builds the property-list fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for a bounded time. By hand only, never from CI.
#   bench/fuzz/run.sh [SECONDS]        default 180; findings are written to the build folder
#   KELVORA_FUZZ_DIR=DIR               build folder (default: build-fuzz in the repository)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${1:-180}
out=${KELVORA_FUZZ_DIR:-$repo/build-fuzz}

"$repo/scripts/install-deps.sh"
if [[ "$(uname -s)" != "Darwin" ]] && ! clang++ -fsanitize=fuzzer -x c++ -o /dev/null - <<<'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' 2>/dev/null; then
    sudo=""
    [[ "$(id -u)" == 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi

mkdir -p "$out/corpus"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -DQT_NO_KEYWORDS -I"$repo/src" $(pkg-config --cflags Qt6Core) \
    "$here/PropertyListFuzz.cpp" "$repo"/src/Platform/PropertyList*.cpp \
    $(pkg-config --libs Qt6Core) -o "$out/PropertyListFuzz"

# Seeds in both formats.
for seed in "$here"/seeds/*.xml; do
    name=$(basename "$seed" .xml)
    cp "$seed" "$out/corpus/$name.xml"
    plistutil -i "$seed" -o "$out/corpus/$name.bin" -f bin
done

cd "$out"
exec ./PropertyListFuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$here/plist.dict" -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus"
