# The Debian package: `cmake --build build --target miru-pacote` gives
# build/pacotes/miru-cliente_<version>_amd64.deb and its debug symbols apart
# (miru-cliente-dbgsym_<version>_amd64.ddeb). The version is the project's, as for the Windows
# installer.
include(GNUInstallDirs)
set(_debian "${CMAKE_CURRENT_LIST_DIR}")
set(_gerados "${CMAKE_BINARY_DIR}/pacote-debian")
set(MIRU_ID_DO_APP "br.com.miru.cliente")

execute_process(COMMAND date -u -R -d "${MIRU_DATA_DA_VERSAO}"
                OUTPUT_VARIABLE MIRU_DATA_DA_VERSAO_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${_debian}/${MIRU_ID_DO_APP}.metainfo.xml.in" "${_gerados}/${MIRU_ID_DO_APP}.metainfo.xml" @ONLY)
configure_file("${_debian}/miru-cliente.1.in" "${_gerados}/miru-cliente.1" @ONLY)
configure_file("${_debian}/changelog.in" "${_gerados}/changelog" @ONLY)

# Debian wants the man page and the changelog compressed, without a time stamp in the gzip header.
set(_comprimidos)
foreach(_arquivo miru-cliente.1 changelog)
  add_custom_command(OUTPUT "${_gerados}/${_arquivo}.gz"
                     COMMAND gzip -9nf -k "${_gerados}/${_arquivo}"
                     DEPENDS "${_gerados}/${_arquivo}" VERBATIM)
  list(APPEND _comprimidos "${_gerados}/${_arquivo}.gz")
endforeach()
add_custom_target(miru-arquivos-do-pacote DEPENDS ${_comprimidos})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS miru-cliente RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The compilers' version notes are no use to anyone running it (CPack's strip keeps them).
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/miru-cliente\" COMMAND_ERROR_IS_FATAL ANY)")
install(FILES "${_debian}/${MIRU_ID_DO_APP}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_gerados}/${MIRU_ID_DO_APP}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${_gerados}/miru-cliente.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_debian}/copyright" "${_gerados}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/miru-cliente")
install(FILES "${_debian}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME miru-cliente)
set(_icones "${CMAKE_SOURCE_DIR}/recursos/icones")
foreach(_tamanho 16 24 32 48 64 128 256 512)
  set(_png "${_icones}/hicolor/${_tamanho}x${_tamanho}.png")
  if(NOT EXISTS "${_png}")
    set(_png "${_icones}/${_tamanho}x${_tamanho}.png")
  endif()
  install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_tamanho}x${_tamanho}/apps"
          RENAME "${MIRU_ID_DO_APP}.png")
endforeach()
install(FILES "${_icones}/miru.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${MIRU_ID_DO_APP}.svg")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME miru-cliente)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR MIRU)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/pacotes")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cliente desktop das vendedoras MIRU com o WhatsApp Web")
set(CPACK_PACKAGE_DESCRIPTION "A pagina da empresa (inicio, lista de bloqueio, usuarios e equipes) e,
sobre a area de conversa, o WhatsApp Web de cada numero conectado, cada
um com o seu proprio perfil. Um canal com o servidor da empresa leva os
eventos das conversas e traz os comandos de envio.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MIRU <suporte@miru.com.br>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://miru.com.br/")
# The libraries from the binary itself (the tray's libayatana-appindicator among them); by name
# what it uses without linking it: the spell-check dictionary of the account pages and WebKit's
# sandbox.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-pt-br, bubblewrap, xdg-dbus-proxy")
# Updating asks the administrator through the system's prompt (pkexec runs apt-get).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
# Strips the binary in the package and puts its symbols in the -dbgsym one.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)
include(CPack)

add_custom_target(miru-pacote
  COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
  # Its staging tree holds two more copies of the unstripped client (over 1 GB).
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CMAKE_BINARY_DIR}/_CPack_Packages"
  DEPENDS miru-cliente miru-arquivos-do-pacote
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "cpack: build/pacotes/miru-cliente_${PROJECT_VERSION}_amd64.deb" VERBATIM USES_TERMINAL)
