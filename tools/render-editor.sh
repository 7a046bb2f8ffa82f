#!/usr/bin/env bash
# Renders the real editor into PNG files for review, without showing a window: the
# whole window at 75, 100 and 200 % (at rest, and with the scene in full motion and
# the meters lit), at three window shapes hosts may choose (1200 x 775, 1000 x 800,
# 960 x 900), the main, settings and learn menus, a message box and About.
# Usage: ./tools/render-editor.sh [output folder, default build/editor-render]
set -euo pipefail
exec "$(dirname "$0")/render-review.sh" HushletEditorRender "${1:-build/editor-render}"
