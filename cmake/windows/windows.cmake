# The Windows build (cross, from Debian with mingw-w64): where its libraries come from, how its
# programs run here (Wine), and what the client ships with. Included before the packages are
# looked up.
set(MIRU_CACHE_WINDOWS "" CACHE PATH "cache folder of the Windows libraries, the WebView2 SDK and the Wine prefix (default: \$XDG_CACHE_HOME/miru-windows)")
if(NOT MIRU_CACHE_WINDOWS)
  if(DEFINED ENV{MIRU_CACHE_WINDOWS} AND NOT "$ENV{MIRU_CACHE_WINDOWS}" STREQUAL "")
    set(MIRU_CACHE_WINDOWS "$ENV{MIRU_CACHE_WINDOWS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(MIRU_CACHE_WINDOWS "$ENV{XDG_CACHE_HOME}/miru-windows")
  else()
    set(MIRU_CACHE_WINDOWS "$ENV{HOME}/.cache/miru-windows")
  endif()
endif()
set(ENV{MIRU_CACHE_WINDOWS} "${MIRU_CACHE_WINDOWS}")
set(_prefixo "${MIRU_CACHE_WINDOWS}/prefixo")

# OpenSSL, libsodium, Brotli and GoogleTest from Debian's source packages (built once per version).
execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/windows/dependencias.sh" "${MIRU_CACHE_WINDOWS}"
                COMMAND_ERROR_IS_FATAL ANY)

# Header-only libraries: Debian's own headers, seen through the prefix so that no Linux system
# header folder lands on the Windows include path.
file(MAKE_DIRECTORY "${_prefixo}/include" "${_prefixo}/share/cmake")
foreach(_cabecalhos boost nlohmann)
  if(NOT EXISTS "${_prefixo}/include/${_cabecalhos}")
    file(CREATE_LINK "/usr/include/${_cabecalhos}" "${_prefixo}/include/${_cabecalhos}" SYMBOLIC)
  endif()
endforeach()
file(COPY /usr/share/cmake/nlohmann_json DESTINATION "${_prefixo}/share/cmake")
set(Boost_NO_BOOST_CMAKE ON)
set(BOOST_INCLUDEDIR "${_prefixo}/include")
list(APPEND CMAKE_FIND_ROOT_PATH "${_prefixo}")
set(OPENSSL_ROOT_DIR "${_prefixo}")
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ENV{PKG_CONFIG_LIBDIR} "${_prefixo}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The WebView2 SDK: one pinned version of the NuGet package, restored by name with the .NET SDK.
set(_nuget "${MIRU_CACHE_WINDOWS}/nuget")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/webview2/webview2.csproj" _linha REGEX "Microsoft.Web.WebView2")
string(REGEX MATCH "Version=\"([^\"]+)\"" _ "${_linha}")
set(MIRU_WEBVIEW2_VERSAO "${CMAKE_MATCH_1}")
set(MIRU_WEBVIEW2 "${_nuget}/microsoft.web.webview2/${MIRU_WEBVIEW2_VERSAO}/build/native")
if(NOT EXISTS "${MIRU_WEBVIEW2}/include/WebView2.h")
  find_program(DOTNET dotnet REQUIRED)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            "${DOTNET}" restore "${CMAKE_CURRENT_LIST_DIR}/webview2/webview2.csproj" --packages "${_nuget}"
            "-p:BaseIntermediateOutputPath=${MIRU_CACHE_WINDOWS}/nuget-obj/"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

# Windows 10 and later; wide-character Win32 calls; no min/max macros over std::min.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX)
# One self-contained executable: no MinGW runtime DLLs beside it; stripped in release builds.
add_link_options(-static $<$<CONFIG:Release,MinSizeRel>:-s>)
