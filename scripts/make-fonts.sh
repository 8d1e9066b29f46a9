#!/usr/bin/env bash
# Remakes assets/fonts/Sarabun-*.ttf from the npm package @fontsource/sarabun: each weight's Thai
# and Latin subsets joined into one file (fontTools). Not part of the build; the results are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v npm >/dev/null || { echo "make-fonts: needs npm" >&2; exit 1; }
/usr/bin/python3 -c 'import fontTools' 2>/dev/null || sudo apt-get install -y python3-fonttools
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @fontsource/sarabun@5.3.0 >/dev/null && tar xzf fontsource-sarabun-5.3.0.tgz)
files="$work/package/files"
for pair in 400:Regular 500:Medium 600:SemiBold 700:Bold; do
    weight="${pair%%:*}"
    name="${pair##*:}"
    /usr/bin/python3 -m fontTools.merge --output-file="assets/fonts/Sarabun-$name.ttf" \
        "$files/sarabun-thai-$weight-normal.woff" "$files/sarabun-latin-$weight-normal.woff"
done
cp "$work/package/LICENSE" assets/fonts/OFL.txt
echo "make-fonts: assets/fonts/Sarabun-{Regular,Medium,SemiBold,Bold}.ttf"
