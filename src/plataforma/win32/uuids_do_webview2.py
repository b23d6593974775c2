#!/usr/bin/env python3
"""Writes the __uuidof declarations that mingw-w64 needs for the interfaces of WebView2.h (its
MIDL header names them with __declspec(uuid), which GCC ignores), the SDK's own version (the
runtime it asks for, from WebView2EnvironmentOptions.h beside it, whose WRL classes mingw-w64
cannot build), and an EventToken.h that points at mingw's lower-case eventtoken.h.
    uuids_do_webview2.py WebView2.h PASTA_DE_SAIDA"""
import pathlib
import re
import sys

cabecalho, saida = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
texto = cabecalho.read_text(encoding="utf-8", errors="replace")
linhas = ["#pragma once", "// Generated from WebView2.h: the interfaces' GUIDs for __uuidof.",
          '#include "WebView2.h"', ""]
vistos = set()
for guid, nome in re.findall(r'MIDL_INTERFACE\("([0-9A-Fa-f-]{36})"\)\s*\n\s*(\w+)\s*:', texto):
    if nome in vistos:
        continue
    vistos.add(nome)
    p = guid.split("-")
    bytes_ = [p[3][0:2], p[3][2:4]] + [p[4][i:i + 2] for i in range(0, 12, 2)]
    partes = ["0x" + p[0], "0x" + p[1], "0x" + p[2]] + ["0x" + b for b in bytes_]
    linhas.append(f"__CRT_UUID_DECL({nome}, {', '.join(partes)})")
opcoes = (cabecalho.parent / "WebView2EnvironmentOptions.h").read_text(encoding="utf-8", errors="replace")
versao = re.search(r'#define\s+CORE_WEBVIEW_TARGET_PRODUCT_VERSION\s+(L"[0-9.]+")', opcoes)
if not versao:
    sys.exit("uuids_do_webview2.py: no CORE_WEBVIEW_TARGET_PRODUCT_VERSION in WebView2EnvironmentOptions.h")
linhas += ["", f"#define MIRU_VERSAO_DO_SDK_WEBVIEW2 {versao.group(1)}"]
saida.mkdir(parents=True, exist_ok=True)
novo = "\n".join(linhas) + "\n"
destino = saida / "webview2_uuids.h"
if not destino.exists() or destino.read_text() != novo:
    destino.write_text(novo)
ponte = saida / "EventToken.h"
if not ponte.exists():
    ponte.write_text("#pragma once\n#include <eventtoken.h>\n")
