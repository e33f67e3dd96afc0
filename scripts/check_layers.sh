#!/usr/bin/env bash
# Fails when a source file includes from a layer above its own. The layers, bottom up:
#
#   db  ->  data  ->  pricelist, rates  ->  documents, service, maintenance  ->  printing  ->  app  ->  cli
#
# Documents take their items from the price lists, so the price lists sit below them.
#
# A subsystem's windows (<folder>/ui) sit just above the subsystem and may use it and
# everything below; the subsystem's own code never includes its windows. Subsystems of
# one layer do not include each other. data/ui holds the shared widgets every window
# may use; app wires the windows together, so app and app/ui are one layer.
#
# Only the windows (<folder>/ui, app) and the batch front end (cli) talk to the user
# through data/interaction.h; the core returns an Outcome instead.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

# Twice the layer, so that windows can sit half a step above their subsystem.
rank() {
  case "$1" in
    db) echo 0 ;;
    data) echo 2 ;;
    data/ui) echo 3 ;;
    pricelist | rates) echo 4 ;;
    pricelist/ui | rates/ui) echo 5 ;;
    documents | service | maintenance) echo 6 ;;
    documents/ui | service/ui | maintenance/ui) echo 7 ;;
    printing) echo 8 ;;
    printing/ui) echo 9 ;;
    app | app/ui) echo 10 ;;
    cli) echo 12 ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  from="$(dirname "${file#src/}")"
  from_rank="$(rank "$from")"
  if [ -z "$from_rank" ]; then
    echo "$file: folder $from has no layer in scripts/check_layers.sh" >&2
    status=1
    continue
  fi
  while IFS= read -r include; do
    to="$(dirname "$include")"
    [ "$to" = "$from" ] && continue
    to_rank="$(rank "$to")"
    [ -z "$to_rank" ] && continue # not one of ours (a generated or third-party header)
    if [ "$to_rank" -lt "$from_rank" ] || { [ "$to_rank" -eq "$from_rank" ] && [ "${to%%/*}" = "app" ] && [ "${from%%/*}" = "app" ]; }; then
      continue
    fi
    echo "$file includes $include: $to is not below $from" >&2
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")

  # The core hands back what happened and never talks to the user: the interaction
  # interface (messages, questions, the please-wait window) is for the windows and the
  # front ends only.
  case "$from" in
    */ui | app | cli) ;;
    *)
      if [ "$file" != src/data/interaction.h ] && [ "$file" != src/data/interaction.cpp ]; then
        if grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"data/interaction\.h"' "$file" >&2; then
          echo "$file: the core includes data/interaction.h; return an Outcome and let the window or qubctl tell it" >&2
          status=1
        fi
        if grep -nE '(^|[^A-Za-z0-9_.>])(ui|ShowSplash|HideSplash)\(' "$file" >&2; then
          echo "$file: the core talks to the user; return an Outcome and let the window or qubctl tell it" >&2
          status=1
        fi
      fi
      ;;
  esac
done < <(git ls-files 'src/*.h' 'src/*.cpp')

if [ "$status" -eq 0 ]; then
  echo "layers: every include points down; only windows and front ends talk to the user"
fi
exit "$status"
