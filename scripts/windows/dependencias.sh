#!/usr/bin/env bash
# Builds the compiled libraries of the Windows client from Debian's own source packages, at the
# versions the Linux build uses (those of the installed -dev packages), into a cache folder
# outside the tree. Each library is built once per version; a second run only checks.
#   scripts/windows/dependencias.sh [CACHE]    (default: $MIRU_CACHE_WINDOWS, else
#                                               ${XDG_CACHE_HOME:-~/.cache}/miru-windows)
# Needs deb-src entries in apt's sources (scripts/dependencias.sh adds them).
set -euo pipefail

# One line per library: the Debian package whose installed version pins it, then how to build
# its source package ("openssl", "autotools" or "cmake"), then extra arguments for that build.
# Adding a library is one more line here.
MIRU_BIBLIOTECAS_WINDOWS=(
  "libssl-dev openssl"
  "libsodium-dev autotools --disable-shared --enable-static --disable-pie"
  "libbrotli-dev cmake -DBROTLI_DISABLE_TESTS=ON"
  "liburiparser-dev cmake -DURIPARSER_BUILD_DOCS=OFF -DURIPARSER_BUILD_TESTS=OFF -DURIPARSER_BUILD_TOOLS=OFF -DURIPARSER_BUILD_WCHAR_T=OFF"
  "libsqlite3-dev sqlite"
  "libgtest-dev cmake -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF"
)

# Libraries whose source package this machine's mirror does not serve whole, only an upstream
# tarball in its pool: "VERSION FILE SHA256". The pinned file stands in, said aloud, when no
# source package of the library can be fetched; a file whose digest differs is never built.
declare -A MIRU_FONTES_DE_RESERVA=(
  [uriparser]="0.9.8+dfsg uriparser_0.9.8+dfsg.orig.tar.xz cccb1fc1184b0f79fe164131dc73634997ecaf225186691bda3af84dee7809be"
)

# The pool of the Debian archive apt uses here.
espelho_debian() {
  local uri
  uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
  echo "${uri%/}/pool/main"
}

# Fetches a reserve tarball into $2 and unpacks it there; prints the version.
buscar_reserva() {
  local fonte=$1 destino=$2 versao arquivo soma inicial
  read -r versao arquivo soma <<<"${MIRU_FONTES_DE_RESERVA[$fonte]}"
  inicial=${fonte:0:1}
  [[ $fonte == lib* ]] && inicial=${fonte:0:4}
  curl -fsSL -o "$destino/$arquivo" "$(espelho_debian)/$inicial/$fonte/${arquivo//+/%2b}" || return 1
  if ! echo "$soma  $destino/$arquivo" | sha256sum -c --quiet >/dev/null 2>&1; then
    echo "windows: $arquivo nao tem o SHA-256 fixado; nao sera construido" >&2
    return 1
  fi
  tar -xf "$destino/$arquivo" -C "$destino" && rm -f "$destino/$arquivo" && echo "$versao"
}

cache=${1:-${MIRU_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/miru-windows}}
prefixo="$cache/prefixo"
alvo=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$cache/fontes" "$prefixo/.feito"

# Only libcrypto and libssl, static, without the tests, the docs, and the algorithms and
# protocols the client never speaks (fewer files: CI builds this from scratch on 2 cores).
construir_openssl() {
  ./Configure mingw64 --cross-compile-prefix=$alvo- --prefix="$prefixo" --libdir=lib \
    no-shared no-tests no-module no-legacy no-ui-console no-engine no-dso no-comp \
    no-dtls no-ssl3 no-srp no-srtp no-psk no-sctp no-gost no-ts no-cms no-ct no-ocsp \
    no-idea no-camellia no-seed no-bf no-cast no-des no-md4 no-mdc2 no-rc2 no-rc4 no-rc5 \
    no-whirlpool no-sm2 no-sm3 no-sm4 no-siphash no-aria no-blake2 no-scrypt no-ec2m >/dev/null
  make -j"$jobs" build_libs >/dev/null
  make install_dev >/dev/null
}

construir_autotools() {
  [ -x configure ] || autoreconf -fi >/dev/null 2>&1  # Debian regenerates it at build time too
  ./configure --host=$alvo --prefix="$prefixo" "$@" >/dev/null
  make -j"$jobs" >/dev/null
  make install >/dev/null
}

construir_cmake() {
  cmake -S . -B construcao-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/windows/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefixo" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build construcao-windows -j"$jobs" >/dev/null
  cmake --install construcao-windows >/dev/null
}

# SQLite's own build runs tools it has just compiled, which a cross build cannot: the amalgamation
# (sqlite3.c, what SQLite ships as its source for other systems) is made with the build machine's
# compiler and Tcl, then compiled for Windows into a static archive with a pkg-config file.
construir_sqlite() {
  ./configure --disable-tcl >/dev/null
  make sqlite3.c sqlite3.h >/dev/null 2>&1
  local versao
  versao=$(cat VERSION)
  $alvo-gcc -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c sqlite3.c -o sqlite3.o
  $alvo-ar rcs "$prefixo/lib/libsqlite3.a" sqlite3.o
  mkdir -p "$prefixo/include" "$prefixo/lib/pkgconfig"
  cp sqlite3.h sqlite3ext.h "$prefixo/include/"
  cat >"$prefixo/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefixo
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $versao
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
}

# Brotli 1.0.9 always builds DLLs beside its "-static" archives, and its pkg-config files name
# the DLLs: keep only the archives, under the names pkg-config asks for.
depois_brotli() {
  local nome
  for nome in common dec enc; do
    rm -f "$prefixo/lib/libbrotli$nome.dll.a" "$prefixo/bin/libbrotli$nome.dll"
    mv -f "$prefixo/lib/libbrotli$nome-static.a" "$prefixo/lib/libbrotli$nome.a"
  done
  sed -i 's/^Libs: .*-lbrotli\(dec\|enc\)$/& -lbrotlicommon/' "$prefixo"/lib/pkgconfig/libbrotli{dec,enc}.pc
}

raiz=$(cd "$(dirname "$0")/../.." && pwd)
for linha in "${MIRU_BIBLIOTECAS_WINDOWS[@]}"; do
  read -r pacote_dev modo extras <<<"$linha"
  read -r fonte versao < <(dpkg-query -W -f='${source:Package} ${Version}\n' "$pacote_dev")
  feito="$prefixo/.feito/$fonte-$versao"
  [ -f "$feito" ] && continue
  inicio=$SECONDS
  echo "windows: construindo $fonte $versao"
  trabalho="$cache/fontes/$fonte-$versao"
  rm -rf "$trabalho" && mkdir -p "$trabalho"
  if ! (cd "$trabalho" && apt-get source -qq "$fonte=$versao" >/dev/null 2>&1); then
    # The installed version's source is no longer served (the archive moved on, or a mirror
    # lacks the security pool): the newest version that can be fetched stands in, said aloud.
    pinada=$versao versao=
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    for pedido in $(apt-cache showsrc "$fonte" | sed -n "s/^Version: /$fonte=/p" | sort -u -r -V) "$fonte/$suite"; do
      rm -rf "${trabalho:?}"/*
      if (cd "$trabalho" && apt-get source -qq "$pedido" >/dev/null 2>&1); then
        versao=$(basename "$(ls "$trabalho"/*.dsc)" .dsc); versao=${versao#"${fonte}_"}
        break
      fi
    done
    if [ -z "$versao" ] && [ -n "${MIRU_FONTES_DE_RESERVA[$fonte]:-}" ]; then
      rm -rf "${trabalho:?}"/*
      versao=$(buscar_reserva "$fonte" "$trabalho") || versao=
    fi
    if [ -z "$versao" ]; then
      echo "windows: nenhum fonte de $fonte pode ser baixado (faltam entradas deb-src?)" >&2
      exit 1
    fi
    echo "windows: AVISO: fonte de $fonte $pinada indisponivel; construindo $versao" >&2
  fi
  pasta=$(find "$trabalho" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  # shellcheck disable=SC2086  # the extra arguments are words
  (cd "$pasta" && "construir_$modo" $extras)
  if declare -F "depois_$fonte" >/dev/null; then "depois_$fonte"; fi
  rm -rf "$trabalho"  # the sources are not needed once installed
  rm -f "$prefixo/.feito/$fonte-"*
  echo "$versao" >"$feito"  # the version actually built
  echo "windows: $fonte $versao pronto em $((SECONDS - inicio)) s"
done
