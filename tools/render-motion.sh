#!/usr/bin/env bash
# Renders the scene's moving views into PNG files for review, without showing a
# window: the logo at steps 0, 4 and 8, the glow at 0, 5 and 10 and the feather
# at 0, 8, 16 and 23, at scale 1 and 2, and one strip of them per scale.
# Usage: ./tools/render-motion.sh [output folder, default build/motion-render]
set -euo pipefail
exec "$(dirname "$0")/render-review.sh" HushletMotionSheet "${1:-build/motion-render}"
