# miru-verificador on a machine without the WebView2 runtime: a clear line, a stop, a report
# that says FALHA, and an exit code that is not 0.
file(REMOVE miru-verificador-relatorio.txt)
execute_process(COMMAND "${EMULADOR}" "${VERIFICADOR}" RESULT_VARIABLE codigo OUTPUT_VARIABLE saida ERROR_VARIABLE erros
                TIMEOUT 120)
message(STATUS "saida:\n${saida}")
if(codigo EQUAL 0)
  message(FATAL_ERROR "o verificador saiu com 0 sem o runtime")
endif()
foreach(trecho "FALHA runtime do WebView2: ausente: " "(instale o WebView2 Runtime Evergreen da Microsoft)"
               "parei: sem o WebView2 Runtime o cliente nao abre a casca")
  string(FIND "${saida}" "${trecho}" achado)
  if(achado EQUAL -1)
    message(FATAL_ERROR "falta na saida: ${trecho}")
  endif()
endforeach()
string(FIND "${saida}" "ok    " algum_ok)
if(NOT algum_ok EQUAL -1)
  message(FATAL_ERROR "um item passou sem o runtime")
endif()
file(READ miru-verificador-relatorio.txt relatorio)
if(NOT relatorio MATCHES "resultado: FALHA\n$")
  message(FATAL_ERROR "o relatorio nao diz FALHA: ${relatorio}")
endif()
