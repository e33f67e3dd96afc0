#!/usr/bin/env bash
# Fails on a catch block that does nothing: an error swallowed without a trace. A catch
# that has nothing to do still logs (LogError, WriteLog) or says why through code. The one
# exception is the log helper itself (src/data/log.cpp), which has nowhere left to write.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

status=0
while IFS= read -r file; do
  [ "$file" = src/data/log.cpp ] && continue
  # A body of nothing but blanks and comments counts as empty.
  if perl -0777 -ne '
      my $found = 0;
      while (/catch\s*\((?:[^()]|\([^()]*\))*\)\s*\{((?:\s|\/\/[^\n]*\n|\/\*.*?\*\/)*)\}/gs) {
          my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
          print STDERR "$ARGV:$line: empty catch block\n";
          $found = 1;
      }
      exit($found ? 1 : 0);
    ' "$file"; then
    :
  else
    status=1
  fi
done < <(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')

if [ "$status" -eq 0 ]; then
  echo "catch: no empty catch block"
else
  echo "an empty catch hides a failure: log it (LogError in data/log.h) or handle it" >&2
fi
exit "$status"
