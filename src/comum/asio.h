#pragma once
// The one way into Boost.Asio: its awaitable header misses <utility> under g++ 12 in C++20 mode.
#include <utility>

// Boost 1.74 only turns co_await on for clang with <experimental/coroutine>; clang 14 over
// libstdc++ has the standard <coroutine> (the fuzzing build uses clang).
#if defined(__clang__) && !defined(BOOST_ASIO_HAS_CO_AWAIT) && defined(__cpp_impl_coroutine)
#if __has_include(<coroutine>)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif
#endif

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace miru {
namespace asio = boost::asio;
}
