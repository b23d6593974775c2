#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix (in the cache folder, never the
# user's ~/.wine), on an X server of its own when there is no display. The build uses it as its
# cross-compiling emulator: `scripts/windows/wine.sh program.exe args...`.
set -euo pipefail
cache=${MIRU_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/miru-windows}
# One prefix per checkout: tests change its machine state (the "ROOT" store, named objects), and
# two checkouts testing at once must not see each other's.
arvore=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX="${MIRU_WINE_PREFIXO:-$cache/wine-$(printf '%s' "$arvore" | sha256sum | cut -c1-12)}"
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# `wine.sh --prefixo` only prints the prefix (the tests that stop its wineserver ask for it).
if [ "${1:-}" = --prefixo ]; then echo "$WINEPREFIX"; exit 0; fi
# No downloads of Wine's own Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Marks the prefix as the project's own, so tests may change its machine state (its "ROOT" store).
export MIRU_WINE_PREFIXO_PROPRIO=1

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

mkdir -p "$cache"
# A prefix takes ~700 MB and every fresh checkout makes one: those unused for three days go.
find "$cache" -maxdepth 1 -name 'wine-*.trava' -mtime +3 2>/dev/null | while read -r trava; do
  (flock -n 9 && rm -rf "${trava%.trava}" "$trava") 9>>"$trava" || true
done
(
  flock 9
  touch "$WINEPREFIX.trava"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
) 9>"$WINEPREFIX.trava"

status=0
wine "$@" || status=$?
exit "$status"
