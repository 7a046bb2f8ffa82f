#!/usr/bin/env bash
# Renders the update card in each stage over the window at 100 % into PNG files
# for review, without showing a window.
# Usage: ./tools/render-update.sh [output folder, default build/update-render]
set -euo pipefail
exec "$(dirname "$0")/render-review.sh" HushletUpdateRender "${1:-build/update-render}"
