#!/usr/bin/env bash
# Checks the C++ layout with clang-format and runs clang-tidy (.clang-tidy) over
# every source and test file of a build's compile_commands.json, plus the fuzz
# target, which no build compiles; then the front end's linter when it has one.
# Usage: scripts/lint.sh [build folder, default build/release]. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
root=$(pwd)

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-19 --dry-run -Werror

echo "== clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: $build/compile_commands.json is missing: build first" >&2
  exit 1
fi
run-clang-tidy-19 -quiet -p "$build" -j 2 -clang-tidy-binary clang-tidy-19 "^$root/(src|tests|bench)/"
clang-tidy-19 --quiet src/html/html_tokenizer_fuzz.cpp -- -std=c++23 "-I$root/src"

if [ -f frontend/package.json ] && node -e 'process.exit(require("./frontend/package.json").scripts?.lint ? 0 : 1)'; then
  echo "== front-end lint"
  (cd frontend && npm run lint --silent)
fi
