#!/usr/bin/env bash
# Renders the control kit's contact sheet into PNG files for review, without
# showing a window: every kit control and header widget in each finish and state,
# both icon sets, the knobs at 0, 50 and 100 %, and the meters at a few levels,
# at scale 1 and 2.
# Usage: ./tools/render-kit.sh [output folder, default build/kit-sheet]
set -euo pipefail
exec "$(dirname "$0")/render-review.sh" HushletKitSheet "${1:-build/kit-sheet}"
