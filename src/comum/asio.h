#pragma once
// The one way into Boost.Asio: its awaitable header misses <utility> under g++ 12 in C++20 mode.
#include <utility>

// Boost 1.74 enables co_await under clang only for the coroutines TS; clang's C++20 coroutines
// (with libstdc++'s <coroutine>) work as well, and the fuzz build compiles the core with clang.
#if defined(__clang__) && defined(__cpp_impl_coroutine) && !defined(BOOST_ASIO_HAS_CO_AWAIT)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif

// clang cannot apply its -fsanitize=function check to C++20 coroutines compiled with debug
// information ("Cannot represent a difference across sections"): code with coroutines, Asio's
// included, sits between these two marks, which opt it out of that one check.
// (A function defined before the marks, then declared again inside, keeps its own attributes.)
#if defined(__clang__)
#define MIRU_COROTINAS_INICIO                                         \
    _Pragma("clang diagnostic push")                                  \
    _Pragma("clang diagnostic ignored \"-Wignored-attributes\"")      \
    _Pragma("clang attribute push(__attribute__((no_sanitize(\"function\"))), apply_to = function)")
#define MIRU_COROTINAS_FIM _Pragma("clang attribute pop") _Pragma("clang diagnostic pop")
#else
#define MIRU_COROTINAS_INICIO
#define MIRU_COROTINAS_FIM
#endif

MIRU_COROTINAS_INICIO
#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
MIRU_COROTINAS_FIM

namespace miru {
namespace asio = boost::asio;
}
