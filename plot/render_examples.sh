#!/usr/bin/env bash
# Renders the example decks' figures committed under examples/ (shown in
# the README). Usage: plot/render_examples.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
for deck in first_type third_type; do
  for ext in svg png; do
    "$build/soltran_plot" "$root/examples/$deck.dat" "$root/examples/$deck.$ext"
  done
done
