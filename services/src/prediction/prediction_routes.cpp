#include "prediction/prediction_routes.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "core/concurrency_gate.hpp"
#include "core/envelope.hpp"
#include "core/json_input.hpp"
#include "core/limits.hpp"
#include "core/low_priority.hpp"
#include "core/picture_codec.hpp"
#include "painting/generation_request.hpp"
#include "painting/renderer.hpp"

namespace quorvel::services {

void add_prediction_routes(httplib::Server& server) {
  // Paintings take a few hundred MB each at the largest size and run at low priority, so the
  // listener's other connections keep their pace.
  auto paintings = std::make_shared<ConcurrencyGate>(limits::kPaintingsAtOnce, "paintings");
  server.Post("/api/predict", [paintings](const httplib::Request& req, httplib::Response& res) {
    auto pass = paintings->enter();
    if (!pass) return send_error(res, paintings->full());
    auto body = parse_json_object(req.body);
    if (!body) return send_error(res, body.error());
    auto request = read_generation_request(body.value(), false);
    if (!request) return send_error(res, request.error());
    auto prompt = required_string(body.value(), "prompt");
    if (!prompt) return send_error(res, prompt.error());
    auto render = request.value().render;
    render.seed = resolve_seed(render.seed, 1);
    if (render.style.empty()) render.style = "enhance";
    std::string jpeg;
    run_at_low_priority([&] { jpeg = encode_jpeg(render_picture(render)); });
    const nlohmann::ordered_json answer{{"base64_image", encode_base64(jpeg)}, {"seed", render.seed}};
    res.status = 200;
    res.set_content(answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                    "application/json; charset=utf-8");
  });
}

}  // namespace quorvel::services
