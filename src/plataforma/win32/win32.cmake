# The Windows backend, the client's executable, its installer, and the backend's own tests.
# Included from src/CMakeLists.txt when MIRU_PLATAFORMA is win32.
file(GLOB MIRU_FONTES_WIN32 CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
# texto.cpp and raizes_tls.cpp belong to the core (its files and environment use them).
list(FILTER MIRU_FONTES_WIN32 EXCLUDE REGEX "/(texto|raizes_tls)\\.cpp$")
add_library(miru_plataforma_win32 STATIC ${MIRU_FONTES_WIN32})
target_include_directories(miru_plataforma_win32 PRIVATE "${MIRU_WEBVIEW2}/include")
target_link_libraries(miru_plataforma_win32 PUBLIC miru_nucleo shell32 ole32 user32 PRIVATE miru_avisos)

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
