// Moments when open connections may be dead without either end having been told: the machine
// woke up (WM_POWERBROADCAST, sent to top-level windows such as the hidden one) or a network
// interface changed (NotifyIpInterfaceChange, whose callback runs on a system thread and only
// posts to the UI thread, where a burst of them becomes one notice).
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "plataforma/win32/plataforma_win32.h"

namespace miru::plataforma::win32 {

namespace {

VOID NETIOAPI_API_ interface_mudou(PVOID janela, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE tipo) {
    if (tipo != MibInitialNotification)
        PostMessageW(static_cast<HWND>(janela), PlataformaWin32::kMensagemRede, 0, 0);
}

}  // namespace

void PlataformaWin32::ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) {
    aviso_de_rede_ = std::move(aviso);
    if (!aviso_de_rede_ || notificacao_de_rede_ || !oculta_) return;
    // Without it only the wake-up is heard; the channel's keep-alive still ends a dead connection.
    if (NotifyIpInterfaceChange(AF_UNSPEC, &interface_mudou, oculta_, FALSE, &notificacao_de_rede_) != NO_ERROR)
        notificacao_de_rede_ = nullptr;
}

bool PlataformaWin32::tratar_rede(UINT msg, WPARAM wp) {
    if (msg == kMensagemRede) {
        // The first notice of a burst starts the wait; the others join it.
        if (!rede_esperando_ && aviso_de_rede_)
            rede_esperando_ = SetTimer(oculta_, kTemporizadorDaRede, kEsperaDaRedeMs, nullptr) != 0;
        return true;
    }
    if (msg == WM_TIMER && wp == kTemporizadorDaRede) {
        KillTimer(oculta_, kTemporizadorDaRede);
        rede_esperando_ = false;
        if (aviso_de_rede_) aviso_de_rede_();
        return true;
    }
    if (msg == WM_POWERBROADCAST && wp == PBT_APMRESUMEAUTOMATIC) {
        // Waking up is told at once; the interface changes that follow it are the same news.
        if (rede_esperando_) KillTimer(oculta_, kTemporizadorDaRede);
        rede_esperando_ = false;
        if (aviso_de_rede_) aviso_de_rede_();
        return true;
    }
    return false;
}

void PlataformaWin32::parar_de_ouvir_a_rede() {
    // Returns once no callback is running, so none posts to a destroyed window.
    if (notificacao_de_rede_) CancelMibChangeNotify2(notificacao_de_rede_);
    notificacao_de_rede_ = nullptr;
}

}  // namespace miru::plataforma::win32
