#pragma once
// Crash reports written by the dying process itself (falhas_posix.cpp, falhas_win32.cpp): a
// fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), an unhandled exception or, on Windows,
// an abort() (std::terminate's end too) leaves a text report, and on Windows a minidump beside it, in the log folder.
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma {

// From now on a crash writes `relatorio` (created new, owner-only): `cabecalho` as it is, then
// what happened and where (POSIX: the signal and a symbolised backtrace; Windows: the exception
// code and address, or the aborting thread, and the minidump in the same name with ".dmp"). The process then ends as it
// would have without the report (POSIX: the signal's default action, so the exit status and any
// core dump stay the system's). Everything the crash needs is prepared here, so the report is
// written without allocating. Call once, early, on the main thread: its stack overflow is
// reported from a stack set aside for it.
Resultado<void> instalar_relatorio_de_falhas(const std::filesystem::path& relatorio, std::string_view cabecalho);

// For a thread of the client's own (the async runtime's): its stack overflow is reported too.
// POSIX: a stack set aside for the handler in this thread, given back when the thread ends;
// nothing before the handler is installed. Windows: nothing to do (the report is written by a
// thread of its own whatever thread crashes).
void preparar_fio_para_falhas();

}  // namespace miru::plataforma
