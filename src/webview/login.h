#pragma once
// The login window's webview: its messages go to the login, and the host runs reply scripts in
// it. UI thread only.
#include <functional>
#include <memory>
#include <string>

#include "plataforma/plataforma.h"

namespace miru::webview {

class WebviewDoLogin {
public:
    explicit WebviewDoLogin(plataforma::Plataforma& plataforma) : plataforma_(plataforma) {}

    // Takes the webview labelled `login` and hands its string messages to `tratador`. The
    // webview stays held (webview_do_login) until the process ends.
    void ligar_webview_login(std::function<void(const std::string&)> tratador);

    // Runs a reply script in the login page; its result is ignored.
    void executar_no_login(const std::string& script);

private:
    plataforma::Plataforma& plataforma_;
    std::shared_ptr<plataforma::Webview> webview_do_login_;
};

}  // namespace miru::webview
