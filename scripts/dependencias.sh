# Installs what the project needs on Debian 12, only what is missing (sourced by ./run and ./test).
MIRU_PACOTES_APT=(
  build-essential cmake ninja-build pkg-config git ca-certificates openssl python3 curl
  libboost-dev nlohmann-json3-dev libssl-dev libsodium-dev libbrotli-dev brotli liburiparser-dev libsqlite3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 nsis dpkg-dev autoconf automake libtool
  xvfb xauth x11-utils xdotool imagemagick minisign chromium hunspell-pt-br tcl squid apache2-utils
  lintian desktop-file-utils appstream man-db file tesseract-ocr tesseract-ocr-por
)

miru_instalar_dependencias() {
  local faltam=()
  local pacote
  for pacote in "${MIRU_PACOTES_APT[@]}"; do
    dpkg-query -W -f='${Status}' "$pacote" 2>/dev/null | grep -q "install ok installed" || faltam+=("$pacote")
  done
  command -v npm >/dev/null 2>&1 || faltam+=(nodejs npm)
  if ((${#faltam[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
      echo "faltam pacotes (rode como root ou instale): ${faltam[*]}" >&2
      return 1
    fi
    echo "instalando: ${faltam[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${faltam[@]}" >/dev/null
  fi
}

# The Windows build compiles Debian's own source packages (scripts/windows/dependencias.sh):
# apt needs deb-src entries, the same archives as the binary ones (called by that suite only).
miru_fontes_debian() {
  local origem=/etc/apt/sources.list.d/debian.sources destino=/etc/apt/sources.list.d/miru-fontes.sources
  apt-cache showsrc openssl 2>/dev/null | grep -q '^Package:' && return 0
  if [ "$(id -u)" -ne 0 ] || [ ! -f "$origem" ]; then
    echo "faltam entradas deb-src no apt (o build do Windows usa apt-get source)" >&2
    return 1
  fi
  sed 's/^Types: deb$/Types: deb-src/' "$origem" >"$destino"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

# Configures build/ (once) and builds it: `miru_construir [-DOPCAO=valor ...] [alvo ...]`. Options
# given are applied to an existing build/ too; without targets, everything is built.
miru_construir() {
  local opcoes=() alvos=()
  local arg
  for arg in "$@"; do
    case "$arg" in -D*) opcoes+=("$arg") ;; *) alvos+=(--target "$arg") ;; esac
  done
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opcoes[@]}" >/dev/null
  elif ((${#opcoes[@]})); then
    cmake -S . -B build "${opcoes[@]}" >/dev/null
  fi
  cmake --build build "${alvos[@]}"
}
