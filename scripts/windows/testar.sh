#!/usr/bin/env bash
# The Windows suite of ./test: the CMake workflow (configure, build, tests under Wine) on a
# display of its own, then the sizes of what it made beside the Linux client's.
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
# Beside them, the Linux client as it would ship: without its debug symbols (GTK and WebKitGTK
# are the system's shared libraries there, where Windows carries its libraries inside).
if [ -f build/miru-cliente ]; then
  linux=$(mktemp -d)
  strip -o "$linux/miru-cliente" build/miru-cliente
  printf '%-48s %8d KiB\n' "linux: build/miru-cliente (sem simbolos)" $(( $(stat -c %s "$linux/miru-cliente") / 1024 ))
  rm -rf "$linux"
fi
