#!/usr/bin/env bash
# Fails on a chained .arg(): "%1 %2".arg(a).arg(b) substitutes into the text the first call
# made, so a "%2" inside a (a name, a path, a line of a supplier's list) is replaced too.
# One multi-argument arg() (numbers through QString::number) fills every place at once;
# values of statements go in as parameters or through it.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

status=0
while IFS= read -r file; do
  if ! perl -0777 -ne '
      my $found = 0;
      while (/\.arg\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)\s*\.arg\(/g) {
          my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
          print STDERR "$ARGV:$line: chained .arg()\n";
          $found = 1;
      }
      exit($found ? 1 : 0);
    ' "$file"; then
    status=1
  fi
done < <(git ls-files 'src/*.h' 'src/*.cpp')

if [ "$status" -eq 0 ]; then
  echo "arg: no chained .arg()"
else
  echo "a chained .arg() can rewrite a %N inside an earlier value: pass all values to one arg()" >&2
fi
exit "$status"
