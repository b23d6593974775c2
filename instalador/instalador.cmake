# The NSIS installer (Debian's makensis): build-windows/MIRU-Cliente-<version>-setup.exe.
find_program(MAKENSIS makensis REQUIRED)
set(MIRU_INSTALADOR "${CMAKE_BINARY_DIR}/MIRU-Cliente-${PROJECT_VERSION}-setup.exe")
add_custom_command(
  OUTPUT "${MIRU_INSTALADOR}"
  COMMAND "${MAKENSIS}" -V2 -NOCD "-DVERSAO=${PROJECT_VERSION}" "-DCONSTRUCAO=${CMAKE_BINARY_DIR}"
          "-DRECURSOS=${CMAKE_SOURCE_DIR}/recursos/windows" "-DSAIDA=${MIRU_INSTALADOR}"
          "${CMAKE_CURRENT_LIST_DIR}/miru-cliente.nsi"
  DEPENDS miru-cliente miru-verificador "${CMAKE_CURRENT_LIST_DIR}/miru-cliente.nsi" "${CMAKE_SOURCE_DIR}/recursos/windows/icon.ico"
  COMMENT "makensis: ${MIRU_INSTALADOR}" VERBATIM)
add_custom_target(miru-instalador ALL DEPENDS "${MIRU_INSTALADOR}")
