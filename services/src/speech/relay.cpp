/*
 * Carries messages both ways between an accepted client WebSocket and an upstream one. start_relay
 * builds a Relay, whose run resolves, connects and shakes hands, each step started from the
 * completion handler of the one before; then two pumps run side by side until an error on either
 * side leads to end. The handlers hold a shared pointer to the Relay, so it lives until the last
 * of them is gone. Its members have no lock and rely on the client's executor not running handlers
 * concurrently.
 */
#include "speech/relay.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>

namespace quorvel::services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct UpstreamAddress {
  std::string host;
  std::string port = "80";
  std::string target = "/";
};

std::optional<UpstreamAddress> parse_ws_url(const std::string& url) {
  constexpr std::string_view scheme = "ws://";
  if (url.rfind(scheme, 0) != 0) return std::nullopt;
  UpstreamAddress address;
  const auto rest = url.substr(scheme.size());
  const auto slash = rest.find('/');
  const auto authority = rest.substr(0, slash);
  address.target = slash == std::string::npos ? "/" : rest.substr(slash);
  const auto colon = authority.rfind(':');
  address.host = authority.substr(0, colon);
  if (colon != std::string::npos) address.port = authority.substr(colon + 1);
  if (address.host.empty() || address.port.empty()) return std::nullopt;
  return address;
}

// With token t, "/a" becomes "/a?token=t" and "/a?b=1" becomes "/a?b=1&token=t".
std::string with_token(const std::string& target, const std::string& token) {
  if (token.empty()) return target;
  return target + (target.find('?') == std::string::npos ? "?" : "&") + "token=" + token;
}

class Relay : public std::enable_shared_from_this<Relay> {
public:
  // The executor comes from client_, as `client` has been moved from by then; this needs client_
  // to be declared before upstream_ and resolver_.
  Relay(ClientSocket client, std::shared_ptr<void> keep_alive)
      : client_(std::move(client)),
        upstream_(client_.get_executor()),
        resolver_(client_.get_executor()),
        keep_alive_(std::move(keep_alive)) {}

  void run(UpstreamAddress address, std::string token) {
    address_ = std::move(address);
    token_ = std::move(token);
    resolver_.async_resolve(address_.host, address_.port,
                            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                              if (ec) return self->unreachable();
                              beast::get_lowest_layer(self->upstream_).expires_after(std::chrono::seconds(10));
                              beast::get_lowest_layer(self->upstream_)
                                  .async_connect(results, [self](beast::error_code connect_ec, const tcp::endpoint&) {
                                    if (connect_ec) return self->unreachable();
                                    self->handshake();
                                  });
                            });
  }

private:
  void handshake() {
    // The WebSocket stream has its own timeouts, set next; the connect deadline, left armed, could
    // cut off a working session.
    beast::get_lowest_layer(upstream_).expires_never();
    upstream_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    upstream_.async_handshake(address_.host + ":" + address_.port, with_token(address_.target, token_),
                              [self = shared_from_this()](beast::error_code ec) {
                                if (ec) return self->unreachable();
                                self->pump(self->client_, self->upstream_, self->from_client_);
                                self->pump(self->upstream_, self->client_, self->from_upstream_);
                              });
  }

  // Reached when resolving, connecting or the handshake fails. No pump runs yet, so the close
  // frame is the first thing the relay sends the client.
  void unreachable() {
    client_.async_close({websocket::close_code::internal_error, "the upstream speech gateway cannot be reached"},
                        [self = shared_from_this()](beast::error_code) {});
  }

  // Reads one frame from `from` and writes it to `to` before reading the next, so a slow side slows
  // the other instead of filling memory.
  void pump(ClientSocket& from, ClientSocket& to, beast::flat_buffer& buffer) {
    from.async_read(buffer, [self = shared_from_this(), &from, &to, &buffer](beast::error_code ec, std::size_t) {
      if (ec) return self->end(from, to, ec);
      // Set anew for each message, so audio stays binary and control messages stay text.
      to.binary(from.got_binary());
      to.async_write(buffer.data(), [self, &from, &to, &buffer](beast::error_code write_ec, std::size_t) {
        // The write reads from the buffer until it completes, so it is emptied only here;
        // otherwise the next read would append to a message already sent.
        buffer.consume(buffer.size());
        if (write_ec) return self->end(to, from, write_ec);
        self->pump(from, to, buffer);
      });
    });
  }

  // One side has ended: pass its close reason on to the other, once.
  void end(ClientSocket& ended, ClientSocket& other, beast::error_code ec) {
    // Closing the other side makes the other pump's pending operation fail and call end again; the
    // flag stops a second close.
    if (ended_) return;
    ended_ = true;
    // going_away stands when the connection broke without a close frame; otherwise the reason
    // received is passed on.
    websocket::close_reason reason{websocket::close_code::going_away};
    if (ec == websocket::error::closed) reason = ended.reason();
    if (other.is_open()) other.async_close(reason, [self = shared_from_this()](beast::error_code) {});
  }

  ClientSocket client_;
  ClientSocket upstream_;
  tcp::resolver resolver_;
  // Not used by the relay itself; whatever the caller ties to it is held until the relay is
  // destroyed.
  std::shared_ptr<void> keep_alive_;
  UpstreamAddress address_;
  std::string token_;
  beast::flat_buffer from_client_;
  beast::flat_buffer from_upstream_;
  bool ended_ = false;
};

}  // namespace

// Returns without waiting for the connection; the local pointer may go then, because the handler
// started in run holds its own.
void start_relay(ClientSocket client, const std::string& upstream_url, const std::string& upstream_token,
                 std::shared_ptr<void> keep_alive) {
  auto address = parse_ws_url(upstream_url);
  auto relay = std::make_shared<Relay>(std::move(client), std::move(keep_alive));
  if (!address) {
    // Settings are checked at start; this only guards against a later change of the rule.
    return;
  }
  relay->run(std::move(*address), upstream_token);
}

}  // namespace quorvel::services
