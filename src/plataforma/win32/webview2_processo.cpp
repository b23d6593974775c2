// The page's processes as WebView2 reports them (ProcessFailed): a main-frame renderer that
// exited is reloaded by the core; a browser process that exited takes the controller with it, so
// the view is made again on its environment; an unresponsive renderer is reported every few
// seconds until it answers, which a probe script's completion tells. ProcessFailed says only
// that a page ignores input, which a hidden account's page never gets: a small script goes out
// every kSondagem, and a page that has not answered it by the next one counts as silent since it
// went out.
#include <map>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

namespace {
constexpr UINT kSondagemMs = 5000;
// The views' probe timers (thread timers of the UI thread), by id.
std::map<UINT_PTR, std::weak_ptr<WebviewWebView2>>& sondas() {
    static std::map<UINT_PTR, std::weak_ptr<WebviewWebView2>> s;
    return s;
}
void CALLBACK ao_sondar(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = sondas().find(id);
    auto view = it == sondas().end() ? nullptr : it->second.lock();
    if (view) view->sondar();
    else {
        KillTimer(nullptr, id);
        if (it != sondas().end()) sondas().erase(it);
    }
}
}  // namespace

void WebviewWebView2::sondar() {
    if (fechada_ || !webview_ || !ao_mudar_processo_) return;
    if (sondando_) {
        if (!sem_resposta_) {
            sem_resposta_ = true;
            ao_mudar_processo_({MudancaDoProcesso::sem_resposta, {},
                                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                      sonda_enviada_)});
        }
        return;
    }
    sondando_ = true;
    sonda_enviada_ = std::chrono::steady_clock::now();
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    const auto geracao = geracao_da_sonda_;
    const HRESULT hr = webview_->ExecuteScript(
        L"0", manipulador<ICoreWebView2ExecuteScriptCompletedHandler>([fraca, geracao](HRESULT, LPCWSTR) -> HRESULT {
                  auto v = fraca.lock();
                  if (!v || v->fechada_ || v->geracao_da_sonda_ != geracao) return S_OK;
                  // An answer, or an error from a page that went away: nothing waits any more.
                  v->sondando_ = false;
                  if (std::exchange(v->sem_resposta_, false) && v->ao_mudar_processo_)
                      v->ao_mudar_processo_({MudancaDoProcesso::respondendo, {}});
                  return S_OK;
              }).Get());
    if (FAILED(hr)) sondando_ = false;
}

void WebviewWebView2::parar_de_sondar() {
    if (sonda_ == 0) return;
    KillTimer(nullptr, sonda_);
    sondas().erase(sonda_);
    sonda_ = 0;
}

void WebviewWebView2::ligar_processo() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    const HRESULT hr = webview_->add_ProcessFailed(
        manipulador<ICoreWebView2ProcessFailedEventHandler>(
            [fraca](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                auto view = fraca.lock();
                if (!view || view->fechada_ || !args) return S_OK;
                COREWEBVIEW2_PROCESS_FAILED_KIND tipo{};
                if (FAILED(args->get_ProcessFailedKind(&tipo))) return S_OK;
                EventoDoProcesso evento;
                switch (tipo) {
                    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
                        view->recriar_ = true;
                        view->navegador_saiu_ = true;
                        break;
                    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: {
                        ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
                        COREWEBVIEW2_PROCESS_FAILED_REASON motivo{};
                        if (SUCCEEDED(args->QueryInterface(IID_PPV_ARGS(&args2))) &&
                            SUCCEEDED(args2->get_Reason(&motivo)) &&
                            motivo == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY)
                            evento.fim = FimDoProcesso::memoria;
                        break;
                    }
                    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: {
                        // Told once, by whichever saw it first (this or the probe).
                        if (view->sem_resposta_) return S_OK;
                        view->sem_resposta_ = true;
                        evento.mudanca = MudancaDoProcesso::sem_resposta;
                        // Its completion comes once the page runs scripts again.
                        view->webview_->ExecuteScript(
                            L"0", manipulador<ICoreWebView2ExecuteScriptCompletedHandler>(
                                      [fraca](HRESULT, LPCWSTR) -> HRESULT {
                                          auto v = fraca.lock();
                                          if (v && !v->fechada_ && std::exchange(v->sem_resposta_, false) &&
                                              v->ao_mudar_processo_)
                                              v->ao_mudar_processo_({MudancaDoProcesso::respondendo, {}});
                                          return S_OK;
                                      })
                                      .Get());
                        break;
                    }
                    default:
                        return S_OK;  // a frame's or a helper's process: the page goes on
                }
                if (view->ao_mudar_processo_) view->ao_mudar_processo_(evento);
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) registrar("[miru] falha ao ligar ProcessFailed em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

Resultado<void> WebviewWebView2::ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_mudar_processo_ = std::move(tratador);
    if (sonda_ == 0) {
        sonda_ = SetTimer(nullptr, 0, kSondagemMs, &ao_sondar);
        if (sonda_ != 0) sondas()[sonda_] = weak_from_this();
    }
    return sucesso();
}

void WebviewWebView2::recarregar() {
    if (fechada_) return;
    if (recriar_ || !webview_) {
        recriar();
        return;
    }
    webview_->Reload();
}

void WebviewWebView2::encerrar_processo() {
    if (fechada_ || !controlador_) return;
    // WebView2 ends no renderer on request; closing the controller lets its process go, and the
    // view comes back on a new one.
    recriar_ = true;
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    dona_.plataforma().no_fio_da_ui([fraca] {
        auto view = fraca.lock();
        if (view && !view->fechada_ && view->ao_mudar_processo_)
            view->ao_mudar_processo_({MudancaDoProcesso::terminou, FimDoProcesso::encerrado});
    });
}

void WebviewWebView2::recriar() {
    recriar_ = false;
    // An environment whose browser is gone makes no more controllers: the next is a new one. One
    // whose browser lives (a hung page's view closed by us) is the one to use again.
    if (std::exchange(navegador_saiu_, false)) dona_.fabrica().esquecer_ambiente(pasta_de_dados_);
    // Back to the address it showed (the shell's route), on its own origin as before.
    const std::string voltar_a = endereco_atual();
    if (controlador_) controlador_->Close();
    controlador_.Reset();
    webview_.Reset();
    ambiente_.Reset();
    // A probe of the page that went away answers nobody.
    ++geracao_da_sonda_;
    sondando_ = false;
    sem_resposta_ = false;
    navegou_ = false;
    scripts_a_confirmar_ = 0;
    scripts_pendentes_ = scripts_da_pagina_;
    if (!voltar_a.empty() && destino(voltar_a, false) == DestinoDaNavegacao::na_webview) endereco_de_volta_ = voltar_a;
    dona_.pedir_controlador(shared_from_this());
}

}  // namespace miru::plataforma::win32
