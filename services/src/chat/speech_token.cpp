// "/public/nls/token": a short-lived token for the speech gateway, as plain text. No sign-in is
// needed, as for the other public paths; the token only opens the gateway.
#include "chat/context.hpp"
#include "core/speech_tokens.hpp"

namespace quorvel::services {

void add_speech_token_routes(httplib::Server& server, ServiceContext& ctx, const SpeechTokens& tokens) {
  server.Get(std::string(kChatPrefix) + "/public/nls/token",
             [&ctx, &tokens](const httplib::Request&, httplib::Response& res) {
               const auto expires = ctx.clock.now_seconds() + ctx.settings.speech.token_lifetime.count();
               res.set_header("Cache-Control", "no-store");
               res.set_content(tokens.issue(expires), "text/plain; charset=utf-8");
             });
}

}  // namespace quorvel::services
