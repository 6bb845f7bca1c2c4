#!/usr/bin/env bash
# Fuzzes the config.ini reader, the remote clients' message parser and the web server's front,
# each for a bounded time:
# fuzz/run.sh [seconds each, default 60].
# Findings (crash-*, timeout-*, oom-*) are left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh clang libclang-rt-14-dev
scripts/build.sh fuzz >/dev/null
mkdir -p build-fuzz/corpus build-fuzz/corpus_remote build-fuzz/corpus_front build-fuzz/findings
build-fuzz/fuzz/fuzz_configini -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
    build-fuzz/corpus fuzz/corpus
build-fuzz/fuzz/fuzz_remote -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
    build-fuzz/corpus_remote fuzz/corpus_remote
build-fuzz/fuzz/fuzz_front -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=20000 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
    build-fuzz/corpus_front fuzz/corpus_front
