#!/usr/bin/env bash
# Fails when qmllint warns about one of our QML files (settings in .qmllint.ini).
#   scripts/check-qml.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${OVU_BUILD_DIR:-build}}"
QMLLINT=/usr/lib/qt6/bin/qmllint
[ -x "$QMLLINT" ] || { echo "check-qml: $QMLLINT is missing (qt6-declarative-dev-tools)"; exit 1; }
mapfile -t files < <(git ls-files -- 'app/*.qml')
out="$("$QMLLINT" -I "$BUILD_DIR/qml" "${files[@]}" 2>&1 || true)"
if grep -q '^Warning:' <<<"$out"; then
    grep -A3 '^Warning:' <<<"$out" | head -60
    echo "check-qml: qmllint found problems in the files above"
    exit 1
fi
# Screens name the theme's tokens, never colours: a colour written in a screen stays light in the
# dark theme. Only the theme holds colour values.
if colours="$(grep -nE '"#[0-9A-Fa-f]{3,8}"|Qt\.(rgba|rgb|hsla|hsva)\(|"(white|black)"' \
        "${files[@]}" | grep -v '^app/widgets/theme/Theme.qml:')"; then
    echo "$colours"
    echo "check-qml: the lines above write a colour; name a token of app/widgets/theme/Theme.qml"
    exit 1
fi
# Our pictures and icons come through the "assets" image provider: a screen that names their
# resource file instead makes Qt Quick's reader load every image format plug-in at its first picture.
if pictures="$(grep -nE 'qrc:/assets/(images|icons)/' "${files[@]}")"; then
    echo "$pictures"
    echo "check-qml: the lines above name a picture's resource; write image://assets/<images|icons>/..."
    exit 1
fi
