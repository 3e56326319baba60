#!/usr/bin/env bash
# Renders the figures committed under examples/ (shown in the guide, docs/guide/): the
# two example decks, and the tracer test of the guide's walkthrough with
# its measured points, and the plan-view map of the published plume case.
# Usage: plot/render_examples.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
kit="$build/soltran-kit"
for deck in first_type third_type; do
  for ext in svg png; do
    "$kit" plot "$root/examples/$deck.dat" -o "$root/examples/$deck.$ext"
  done
done
for ext in svg png; do
  "$kit" plot "$root/examples/tracer.toml" --observations "$root/examples/tracer_observed.csv" \
    -o "$root/examples/tracer.$ext"
done
for ext in svg png; do
  "$kit" plot "$root/examples/plume.toml" --view map --receptors 500:0,1500:-40 \
    -o "$root/examples/plume_map.$ext"
done
