#!/usr/bin/env bash
# The Windows suite of ./test: the CMake workflow (configure, build, tests under Wine) on a
# display of its own, then the sizes of what it made beside the Linux AppImage.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/dependencias.sh
miru_fontes_debian
inicio=$SECONDS
if [ -n "${DISPLAY:-}" ]; then
  cmake --workflow --preset windows
else
  xvfb-run -a -s "-screen 0 1280x1024x24" cmake --workflow --preset windows
fi
echo "workflow windows: $((SECONDS - inicio)) s"
tamanho() { [ -f "$1" ] && printf '%-48s %8d KiB\n' "$1" $(( $(stat -c %s "$1") / 1024 )) || true; }
tamanho build-windows/miru-cliente.exe
tamanho build-windows/WebView2Loader.dll
for instalador in build-windows/MIRU-Cliente-*-setup.exe; do tamanho "$instalador"; done
for appimage in build/*.AppImage artefatos/*.AppImage; do tamanho "$appimage"; done
