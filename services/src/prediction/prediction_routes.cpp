/*
 * Answers a posted JSON prompt with a painted JPEG in base64; the first check that fails sends its
 * error and ends the request before anything is painted.
 */
#include "prediction/prediction_routes.hpp"

#include <nlohmann/json.hpp>

#include "core/envelope.hpp"
#include "core/json_input.hpp"
#include "core/picture_codec.hpp"
#include "painting/generation_request.hpp"
#include "painting/renderer.hpp"

namespace quorvel::services {

void add_prediction_routes(httplib::Server& server) {
  server.Post("/api/predict", [](const httplib::Request& req, httplib::Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return send_error(res, body.error());
    auto request = read_generation_request(body.value(), false);
    if (!request) return send_error(res, request.error());
    auto prompt = required_string(body.value(), "prompt");
    if (!prompt) return send_error(res, prompt.error());
    auto render = request.value().render;
    // Written back before painting, so the picture and the seed in the answer belong together.
    render.seed = resolve_seed(render.seed, 1);
    if (render.style.empty()) render.style = "enhance";
    // An ordered object keeps base64_image ahead of seed in the text.
    const nlohmann::ordered_json answer{{"base64_image", encode_base64(encode_jpeg(render_picture(render)))}, {"seed", render.seed}};
    // The replace handler below swaps invalid UTF-8 for a substitute character, where the default
    // would throw.
    res.status = 200;
    res.set_content(answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                    "application/json; charset=utf-8");
  });
}

}  // namespace quorvel::services
