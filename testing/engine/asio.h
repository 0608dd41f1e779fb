#pragma once

// One place that pulls in Boost.Asio: the 1.74 headers use std::exchange without
// including <utility> themselves, which C++20 no longer brings in transitively.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace pelko::standin {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
template <class T>
using awaitable = asio::awaitable<T>;

}  // namespace pelko::standin
