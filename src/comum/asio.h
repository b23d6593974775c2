#pragma once
// The one way into Boost.Asio: its awaitable header misses <utility> under g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace miru {
namespace asio = boost::asio;
}
