#pragma once
// Small COM helpers for the WebView2 views: event and completion handlers from lambdas, the
// reference counting of our own COM objects, and the UTF-8/UTF-16 texts WebView2 speaks.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <wrl/client.h>

#include "plataforma/win32/texto.h"
#include "webview2_uuids.h"  // WebView2.h with the GUIDs mingw-w64 needs for __uuidof

namespace miru::plataforma::win32 {

using Microsoft::WRL::ComPtr;

// A string WebView2 handed over (allocated with CoTaskMemAlloc): converted and freed. Null: "".
std::string tomar_texto(LPWSTR texto);

// A copy for WebView2 to own (CoTaskMemAlloc), as its out-parameters require.
LPWSTR texto_para_com(std::wstring_view texto);

// The text of a failed call, e.g. "HRESULT 0x80004001".
std::string texto_do_hresult(HRESULT hr);

// IUnknown for an object of our own that implements the interfaces `Is...` (each derived from
// IUnknown, none deriving from another of the list).
template <class... Is>
class ObjetoCom : public Is... {
public:
    virtual ~ObjetoCom() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** saida) override {
        if (saida == nullptr) return E_POINTER;
        *saida = nullptr;
        if (iid == __uuidof(IUnknown)) {
            *saida = static_cast<IUnknown*>(static_cast<std::tuple_element_t<0, std::tuple<Is...>>*>(this));
        } else {
            ((iid == __uuidof(Is) && *saida == nullptr ? (*saida = static_cast<Is*>(this), 0) : 0), ...);
        }
        if (*saida == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++referencias_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG restantes = --referencias_;
        if (restantes == 0) delete this;
        return restantes;
    }

private:
    std::atomic<ULONG> referencias_{1};
};

// A WebView2 handler (an interface with one Invoke) that calls a lambda.
template <class I, class Assinatura>
class ManipuladorDe;

template <class I, class... A>
class ManipuladorDe<I, HRESULT (STDMETHODCALLTYPE I::*)(A...)> final : public ObjetoCom<I> {
public:
    explicit ManipuladorDe(std::function<HRESULT(A...)> f) : f_(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE Invoke(A... a) override { return f_ ? f_(a...) : S_OK; }

private:
    std::function<HRESULT(A...)> f_;
};

template <class I, class F>
ComPtr<I> manipulador(F&& f) {
    ComPtr<I> p;
    p.Attach(new ManipuladorDe<I, decltype(&I::Invoke)>(std::forward<F>(f)));
    return p;
}

}  // namespace miru::plataforma::win32
