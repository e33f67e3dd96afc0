#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what .clang-format makes of it; prints
# the files and the places. Fix with: clang-format -i <file>.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format.sh: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: every source matches .clang-format"
