#include "canal/vida_do_canal.h"

namespace miru::canal {

void VidaDoCanal::ao_mudar(Aviso aviso) {
    std::lock_guard guarda(trava_);
    aviso_ = std::move(aviso);
}

EstadoDaConexao VidaDoCanal::estado() const {
    std::lock_guard guarda(trava_);
    return estado_;
}

void VidaDoCanal::reconectar_agora() {
    std::function<void()> reconectar;
    {
        std::lock_guard guarda(trava_);
        reconectar = reconectar_;
    }
    if (reconectar) reconectar();
}

void VidaDoCanal::verificar_agora() {
    std::function<void()> verificar;
    {
        std::lock_guard guarda(trava_);
        verificar = verificar_ ? verificar_ : reconectar_;
    }
    if (verificar) verificar();
}

void VidaDoCanal::parar() {
    std::function<void()> parar;
    {
        std::lock_guard guarda(trava_);
        parada_pedida_ = true;
        parar = parar_;
    }
    if (parar) parar();
}

void VidaDoCanal::encerrar(std::chrono::milliseconds prazo) {
    std::function<void(std::chrono::milliseconds)> drenar;
    std::function<void()> parar;
    {
        std::lock_guard guarda(trava_);
        if (terminou_) return;
        drenar = drenar_;
        if (!drenar) {
            parada_pedida_ = true;
            parar = parar_;
        }
    }
    if (drenar) drenar(prazo);
    else if (parar) parar();
    else return;  // no task was ever started
    std::unique_lock guarda(trava_);
    // The task's own deadline ends it; the margin covers a close that does not come back.
    fim_.wait_for(guarda, prazo + std::chrono::milliseconds(500), [this] { return terminou_; });
}

void VidaDoCanal::terminou() {
    {
        std::lock_guard guarda(trava_);
        terminou_ = true;
    }
    fim_.notify_all();
}

void VidaDoCanal::anunciar(MomentoDoCanal momento, std::chrono::system_clock::time_point agora) {
    Aviso aviso;
    EstadoDaConexao estado;
    {
        std::lock_guard guarda(trava_);
        estado_.conectado = momento == MomentoDoCanal::conectado;
        estado_.rejeitado = momento == MomentoDoCanal::rejeitado;
        estado_.desde = agora;
        estado = estado_;
        aviso = aviso_;
    }
    if (aviso) aviso(momento, estado);
}

void VidaDoCanal::ligar(std::function<void()> reconectar, std::function<void()> parar,
                        std::function<void()> verificar, std::function<void(std::chrono::milliseconds)> drenar) {
    bool parar_ja = false;
    {
        std::lock_guard guarda(trava_);
        reconectar_ = std::move(reconectar);
        parar_ = std::move(parar);
        verificar_ = std::move(verificar);
        drenar_ = std::move(drenar);
        parar_ja = parada_pedida_;
        if (parar_ja) parar = parar_;
    }
    if (parar_ja && parar) parar();
}

}  // namespace miru::canal
