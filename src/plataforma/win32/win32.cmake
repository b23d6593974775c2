# The Windows backend, the client's executable, its installer, and the backend's own tests.
# Included from src/CMakeLists.txt when MIRU_PLATAFORMA is win32.
file(GLOB MIRU_FONTES_WIN32 CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
# texto.cpp and raizes_tls.cpp belong to the core (its files and environment use them).
list(FILTER MIRU_FONTES_WIN32 EXCLUDE REGEX "/(texto|raizes_tls)\\.cpp$")
add_library(miru_plataforma_win32 STATIC ${MIRU_FONTES_WIN32})
target_include_directories(miru_plataforma_win32 SYSTEM PRIVATE "${MIRU_WEBVIEW2}/include" "${CMAKE_CURRENT_LIST_DIR}/sdk")
target_link_libraries(miru_plataforma_win32 PUBLIC miru_nucleo miru_ponte_do_app shell32 ole32 user32 PRIVATE miru_avisos)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The WebView2 views: WebView2.h as a system header (its MSVC pragmas are not ours to warn about),
# with the interfaces' GUIDs that mingw-w64's __uuidof needs, generated from it.
set(MIRU_WEBVIEW2_GERADO "${CMAKE_BINARY_DIR}/gerado/webview2")
add_custom_command(OUTPUT "${MIRU_WEBVIEW2_GERADO}/webview2_uuids.h"
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/uuids_do_webview2.py"
          "${MIRU_WEBVIEW2}/include/WebView2.h" "${MIRU_WEBVIEW2_GERADO}"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/uuids_do_webview2.py" "${MIRU_WEBVIEW2}/include/WebView2.h"
          "${MIRU_WEBVIEW2}/include/WebView2EnvironmentOptions.h" VERBATIM)
add_custom_target(miru_webview2_uuids DEPENDS "${MIRU_WEBVIEW2_GERADO}/webview2_uuids.h")
add_dependencies(miru_plataforma_win32 miru_webview2_uuids)
target_include_directories(miru_plataforma_win32 SYSTEM PUBLIC "${MIRU_WEBVIEW2}/include" "${MIRU_WEBVIEW2_GERADO}")
target_link_libraries(miru_plataforma_win32 PUBLIC shlwapi wininet windowscodecs gdi32 iphlpapi)
# Needs winsock2.h before any windows.h, which a unity file mixing it with the others cannot promise.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/rede_win32.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set(MIRU_RECURSOS_WINDOWS "${CMAKE_SOURCE_DIR}/recursos/windows")
configure_file("${MIRU_RECURSOS_WINDOWS}/miru-cliente.rc.in" "${MIRU_GERADO}/miru-cliente.rc" @ONLY)
add_executable(miru-cliente WIN32 main/main.cpp "${MIRU_GERADO}/miru-cliente.rc")
set_source_files_properties("${MIRU_GERADO}/miru-cliente.rc" PROPERTIES
  OBJECT_DEPENDS "${MIRU_RECURSOS_WINDOWS}/icon.ico;${MIRU_RECURSOS_WINDOWS}/miru-cliente.manifest")
target_link_libraries(miru-cliente PRIVATE miru_plataforma_win32 miru_embutidos miru_avisos)
set_target_properties(miru-cliente PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
# The SDK's loader ships beside the executable (the only folder it is loaded from).
add_custom_command(TARGET miru-cliente POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${MIRU_WEBVIEW2}/x64/WebView2Loader.dll" "${CMAKE_BINARY_DIR}/"
  VERBATIM)

include("${CMAKE_SOURCE_DIR}/instalador/instalador.cmake")
