#!/usr/bin/env bash
# Renders the editor's look into PNG files for review, without showing a window:
# the backdrop with every sprite in place (glow faded in, feather lifted), a popup
# menu at two scales, a tooltip and an alert window.
# Usage: ./tools/render-look.sh [output folder, default build/look-render]
set -euo pipefail
exec "$(dirname "$0")/render-review.sh" HushletLookRender "${1:-build/look-render}"
