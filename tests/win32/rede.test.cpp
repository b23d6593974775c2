// The wake-up and network-change notice of the Windows backend, as the system delivers them to
// its hidden window: a resume and a posted interface change reach the channel's hook on the UI
// thread; a suspend does not. (Whether Windows calls the interface-change callback is the
// system's part: Wine does not, and no real Windows ran this.)
#include "plataforma/win32/plataforma_win32.h"

#include <thread>

#include <gtest/gtest.h>

namespace miru::plataforma::win32 {
namespace {

TEST(RedeWin32, DespertarEMudancaDeRedeAvisam) {
    PlataformaWin32 p(false);
    const HWND oculta = p.janela_oculta();
    const DWORD fio_da_ui = GetCurrentThreadId();
    int avisos = 0;
    bool fora_do_fio = false;
    // Before a hook is set, nothing is called and nothing breaks.
    SendMessageW(oculta, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    p.ao_mudar_de_rede_ou_despertar([&] {
        ++avisos;
        fora_do_fio |= GetCurrentThreadId() != fio_da_ui;
    });
    SendMessageW(oculta, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(SendMessageW(oculta, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), TRUE);
    EXPECT_EQ(avisos, 1);
    // The interface-change callback runs on a system thread and posts this message, once per
    // address family and per touched interface: a burst reaches the channel once, a moment later.
    std::thread([oculta] {
        for (int i = 0; i < 6; ++i) PostMessageW(oculta, PlataformaWin32::kMensagemRede, 0, 0);
    }).join();
    auto rodar_por = [&](DWORD ms) {
        const DWORD fim = GetTickCount() + ms;
        MSG msg;
        while (GetTickCount() < fim) {
            while (PeekMessageW(&msg, oculta, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
    };
    rodar_por(100);
    EXPECT_EQ(avisos, 1);  // gathering
    rodar_por(PlataformaWin32::kEsperaDaRedeMs + 1000);
    EXPECT_EQ(avisos, 2);
    EXPECT_FALSE(fora_do_fio);

    p.ao_mudar_de_rede_ou_despertar({});
    SendMessageW(oculta, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_EQ(avisos, 2);
}

}  // namespace
}  // namespace miru::plataforma::win32
