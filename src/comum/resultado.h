#pragma once
// Errors are values carrying one human-readable text; no exceptions cross module boundaries.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace miru {

struct Erro {
    std::string texto;
};

inline Erro erro(std::string texto) { return Erro{std::move(texto)}; }

template <class T>
class [[nodiscard]] Resultado {
public:
    Resultado(T valor) : dados_(std::in_place_index<0>, std::move(valor)) {}
    Resultado(Erro e) : dados_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return dados_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& valor() & { return std::get<0>(dados_); }
    const T& valor() const& { return std::get<0>(dados_); }
    T&& valor() && { return std::get<0>(std::move(dados_)); }
    T* operator->() { return &valor(); }
    const T* operator->() const { return &valor(); }
    T& operator*() & { return valor(); }
    const T& operator*() const& { return valor(); }

    const std::string& erro() const { return std::get<1>(dados_).texto; }

private:
    std::variant<T, Erro> dados_;
};

template <>
class [[nodiscard]] Resultado<void> {
public:
    Resultado() = default;
    Resultado(Erro e) : erro_(std::move(e.texto)), falhou_(true) {}

    bool ok() const { return !falhou_; }
    explicit operator bool() const { return ok(); }
    const std::string& erro() const { return erro_; }

private:
    std::string erro_;
    bool falhou_ = false;
};

inline Resultado<void> sucesso() { return {}; }

namespace detalhe {
template <class T>
T valor_de(Resultado<T>&& resultado) {
    return std::move(resultado).valor();
}
inline void valor_de(Resultado<void>&&) {}
}  // namespace detalhe

}  // namespace miru

// TENTAR(expr): the value of a Resultado, or its error returned at once from the enclosing
// function (which returns some Resultado). It stands for the hand-written
// `auto x = f(); if (!x) return erro(x.erro());`. A GNU statement expression (GCC and Clang,
// mingw-w64 too); `__extension__` keeps a pedantic build quiet about it here alone.
#define TENTAR(expressao)                                                    \
    __extension__({                                                          \
        auto&& miru_tentado_ = (expressao);                                  \
        if (!miru_tentado_.ok()) return ::miru::erro(miru_tentado_.erro());  \
        ::miru::detalhe::valor_de(std::move(miru_tentado_));                 \
    })

