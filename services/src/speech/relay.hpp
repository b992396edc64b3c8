// Relays one accepted client connection to an upstream speech gateway, frame by frame in both
// directions, until either side closes. The client has been checked against our own token; the
// upstream gets the configured upstream token, which never reaches the client.
#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <memory>
#include <string>

namespace quorvel::services {

using ClientSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// `upstream_url` is "ws://host[:port]/path"; `keep_alive` lives as long as the relay.
void start_relay(ClientSocket client, const std::string& upstream_url, const std::string& upstream_token,
                 std::shared_ptr<void> keep_alive);

}  // namespace quorvel::services
