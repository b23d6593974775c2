# The files compiled into the client: the shell page's build, the page engine's scripts and the
# icons. npm runs here so that one `cmake --build` yields a complete client.
set(MIRU_GERADO "${CMAKE_BINARY_DIR}/gerado")
file(MAKE_DIRECTORY "${MIRU_GERADO}")

# npm ci when the lock changes (npm rewrites node_modules/.package-lock.json on every install),
# then the project's build script; `saida` is the folder the build writes, further arguments are
# files outside the project that its build reads.
function(miru_projeto_npm nome pasta saida)
  find_program(NPM npm REQUIRED)
  if(NOT EXISTS "${pasta}/package.json")
    message(FATAL_ERROR "${pasta}/package.json is missing")
  endif()
  file(GLOB_RECURSE _fontes CONFIGURE_DEPENDS
       "${pasta}/src/*" "${pasta}/public/*" "${pasta}/*.js" "${pasta}/*.ts" "${pasta}/*.html")
  list(FILTER _fontes EXCLUDE REGEX "/(node_modules|dist|test-results)/|\\.test\\.")
  add_custom_command(
    OUTPUT "${pasta}/node_modules/.package-lock.json"
    COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY "${pasta}"
    DEPENDS "${pasta}/package-lock.json" "${pasta}/package.json"
    COMMENT "npm ci (${nome})" VERBATIM)
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/npm-${nome}.construido"
    COMMAND "${NPM}" run build --silent
    COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/npm-${nome}.construido"
    WORKING_DIRECTORY "${pasta}"
    DEPENDS "${pasta}/node_modules/.package-lock.json" ${_fontes} ${ARGN}
    COMMENT "npm run build (${nome})" VERBATIM)
  set(MIRU_NPM_${nome} "${CMAKE_BINARY_DIR}/npm-${nome}.construido" PARENT_SCOPE)
endfunction()

function(miru_tabela funcao pasta depende)
  add_custom_command(
    OUTPUT "${MIRU_GERADO}/${funcao}.cpp"
    COMMAND miru-embutir "${MIRU_GERADO}/${funcao}.cpp" ${funcao} "${pasta}"
    DEPENDS miru-embutir ${depende}
    COMMENT "embutindo ${funcao}" VERBATIM)
endfunction()

if(MIRU_PAGINAS)
  miru_projeto_npm(ui "${MIRU_PASTA_UI}" "${MIRU_PASTA_UI}/dist")
  # The dispatcher names the product version, read from the project line at build time.
  miru_projeto_npm(motor "${MIRU_PASTA_MOTOR}" "${MIRU_PASTA_MOTOR}/dist" "${MIRU_PASTA_MOTOR}/versao.mjs"
                   "${MIRU_PASTA_MOTOR}/scripts/build.mjs" "${CMAKE_SOURCE_DIR}/CMakeLists.txt")
  set(_dist_ui "${MIRU_PASTA_UI}/dist")
  set(_dist_motor "${MIRU_PASTA_MOTOR}/dist")
else()
  set(_dist_ui "${CMAKE_BINARY_DIR}/sem-paginas")
  set(_dist_motor "${CMAKE_BINARY_DIR}/sem-paginas")
endif()
file(GLOB _icones CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/recursos/icones/*")

miru_tabela(paginas_do_app "${_dist_ui}" "${MIRU_NPM_ui}")
miru_tabela(scripts_da_pagina "${_dist_motor}" "${MIRU_NPM_motor}")
miru_tabela(icones_do_app "${CMAKE_SOURCE_DIR}/recursos/icones" "${_icones}")
# The app bridge's script and its channels, read by both backends (a library of its own, linked by
# each backend: src/CMakeLists.txt).
file(GLOB _ponte_do_app CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/plataforma/ponte-do-app/*.js")
miru_tabela(ponte_do_app "${CMAKE_SOURCE_DIR}/src/plataforma/ponte-do-app" "${_ponte_do_app}")
set(MIRU_FONTE_PONTE_DO_APP "${MIRU_GERADO}/ponte_do_app.cpp")

set(MIRU_FONTES_EMBUTIDAS
    "${MIRU_GERADO}/paginas_do_app.cpp"
    "${MIRU_GERADO}/scripts_da_pagina.cpp"
    "${MIRU_GERADO}/icones_do_app.cpp")
# The consumer lives in src/: a target here owns the rules that produce the tables.
add_custom_target(miru_gerar_embutidos DEPENDS ${MIRU_FONTES_EMBUTIDAS} ${MIRU_FONTE_PONTE_DO_APP})
