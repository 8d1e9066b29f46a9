#!/usr/bin/env bash
# Fails when an include points up the layers (core, data and services never name a feature, the
# real-time layer or the routes; core and data never name a service) or when feature modules
# include each other in a circle.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
if grep -rn '#include "\(modules\|realtime\|routes\)/' app/core app/data app/services; then
    echo "check-layers: core, data or services include a layer above them (lines above)"
    fail=1
fi
if grep -rn '#include "services/' app/core app/data; then
    echo "check-layers: core or data include a service (lines above)"
    fail=1
fi
# Edges "module included-module" between feature modules; tsort reports a circle.
edges="$(for f in $(git ls-files -- 'app/modules/*.cpp' 'app/modules/*.h'); do
    m="$(cut -d/ -f3 <<<"$f")"
    grep -o '#include "modules/[a-z_]*' "$f" | sed 's|#include "modules/||' | grep -vx "$m" | sed "s|^|$m |" || true
done | sort -u)"
if ! tsort >/dev/null 2>"/tmp/ovu-layers.$$" <<<"$edges"; then
    cat "/tmp/ovu-layers.$$"
    echo "check-layers: feature modules include each other in a circle"
    fail=1
elif grep -q loop "/tmp/ovu-layers.$$"; then
    cat "/tmp/ovu-layers.$$"
    echo "check-layers: feature modules include each other in a circle"
    fail=1
fi
rm -f "/tmp/ovu-layers.$$"
exit $fail
