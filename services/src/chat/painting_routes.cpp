/*
 * Serves painting, upscaling, model switching and picture history over HTTP. Each handler checks
 * its input first and answers with the first error it meets. The painting, upscaling and model
 * handlers then split on ctx.image_server: when it is set, the request is forwarded and the answer
 * checked, otherwise the picture or answer is made in this process. Both branches of generate and
 * upscale save their pictures through store before they answer, and add the new ids to the answer
 * so that a caller can later name them to delete_pictures.
 */
#include "chat/painting_routes.hpp"

#include <string>
#include <vector>

#include "core/envelope.hpp"
#include "core/json_input.hpp"
#include "core/picture_codec.hpp"
#include "core/tokens.hpp"
#include "painting/generation_request.hpp"
#include "painting/renderer.hpp"

namespace quorvel::services {

namespace {

using Json = nlohmann::ordered_json;

// Side limit for pictures that come back from the image server. Pictures sent in by callers are
// decoded under kMaxInputSide instead.
constexpr int kMaxAnswerSide = 8192;
constexpr std::size_t kMaxDeletedIds = 1000;
constexpr std::int64_t kMaxHistoryLimit = 100;

// The painting paths answer in the image server's own shapes (no envelope) when they succeed;
// failures use the service's envelope like every other path.
void send_json(httplib::Response& res, const Json& body) {
  res.status = 200;
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
  // would throw in the middle of an answer.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// The screen sends no credential; a caller that does sign its request sees only its own history.
Result<Owner> caller(ServiceContext& ctx, const httplib::Request& req) {
  // Without the header the request runs under a default Owner. With the header present, a failed
  // sign-in is an error and does not fall back to that default.
  if (!req.has_header("X-Access-Token")) return Owner{};
  auto user = authenticate(ctx, req);
  if (!user) return user.error();
  return Owner{user.value().id};
}

std::string new_id() { return random_hex(16); }

// Checks an image server's pictures; returns them as stored pictures (a leading grid, sent
// when a batch asks for more than one, is not kept).
Result<std::vector<NewPicture>> answered_pictures(const Json& list, const GenerationRequest& request,
                                                  std::int64_t seed) {
  // An empty list counts as a failure, so a successful answer has at least one picture to save
  // unless the skip below applies to a lone one.
  if (!list.is_array() || list.empty()) return Error{ErrorKind::Upstream, "the image server sent no pictures"};
  // Exactly one picture more than asked for means that the first is the grid. With batch_size 3,
  // four pictures skip one and three skip none; any other count is taken whole.
  const std::size_t skip = list.size() == static_cast<std::size_t>(request.batch_size) + 1 ? 1 : 0;
  std::vector<NewPicture> pictures;
  for (std::size_t i = skip; i < list.size(); ++i) {
    if (!list[i].is_string()) return Error{ErrorKind::Upstream, "the image server sent a picture that is not text"};
    auto bytes = decode_base64(list[i].get<std::string>(), "a picture of the image server");
    // Decoding errors are rewrapped as Upstream, because the bad data came from the image server
    // and not from the caller's request.
    if (!bytes) return Error{ErrorKind::Upstream, bytes.error().detail};
    auto picture = inspect_picture(std::move(bytes.value()), "a picture of the image server", kMaxAnswerSide);
    if (!picture) return Error{ErrorKind::Upstream, picture.error().detail};
    // The index counts from the first kept picture, so each seed matches its picture. With seed
    // 100, batch_size 3 and a grid in front, list[1] gets seed 100 and list[3] gets seed 102.
    const auto index = static_cast<std::int64_t>(i - skip);
    pictures.push_back({new_id(), std::move(picture.value().bytes), picture_extension(picture.value().format),
                        history_settings(request, seed + index, picture.value().width, picture.value().height)});
  }
  return pictures;
}

Json ids_of(const std::vector<NewPicture>& pictures) {
  auto ids = Json::array();
  for (const auto& picture : pictures) ids.push_back(picture.id);
  return ids;
}

// Saves all pictures of one request as a single group under a fresh group id, with one timestamp
// from the service clock.
Status store(PaintingContext& ctx, const Owner& owner, const std::vector<NewPicture>& pictures) {
  return ctx.store.save_group(owner, new_id(), pictures, ctx.service.clock.now_millis());
}

// The body as the image server expects it: our own fields out, the seed fixed so the history
// knows it, "cfgScale" under its web UI name.
std::string forwarded_generation(Json body, const GenerationRequest& request, std::int64_t seed) {
  // body is a by-value copy, so erasing fields here leaves the caller's JSON as it was. "cfgScale"
  // has to go because its value is written again as "cfg_scale" from the checked request.
  for (const char* own : {"style", "tags", "cfgScale", "model"}) body.erase(own);
  body["cfg_scale"] = request.cfg_scale;
  body["seed"] = seed;
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Paints from text, or from text and a first picture when image_to_image is set. The order is
// parse, check, find the owner, decode the first picture, fix the seed, then paint on the server
// or offline. Everything that can be refused on the caller's side is refused before any painting
// starts.
void generate(PaintingContext& ctx, const httplib::Request& req, httplib::Response& res, bool image_to_image) {
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto request = read_generation_request(body.value(), image_to_image);
  if (!request) return send_error(res, request.error());
  auto owner = caller(ctx.service, req);
  if (!owner) return send_error(res, owner.error());
  // Decoded ahead of the branch, so an unreadable first picture is refused in both modes. The
  // decoded matrix itself is used by the offline painter alone; the image server receives the
  // picture inside the forwarded body.
  std::optional<cv::Mat> initial;
  if (request.value().init_image) {
    auto decoded = decode_picture(*request.value().init_image, "init_images[0]", kMaxInputSide);
    if (!decoded) return send_error(res, decoded.error());
    initial = std::move(decoded.value());
  }
  // Resolved once, so the forwarded body, the stored settings and the offline answer all carry the
  // same number.
  const auto seed = resolve_seed(request.value().render.seed, request.value().batch_size);

  if (ctx.image_server) {
    const auto path = image_to_image ? "/sdapi/v1/img2img" : "/sdapi/v1/txt2img";
    auto answer = ctx.image_server->call("POST", path, forwarded_generation(body.value(), request.value(), seed));
    if (!answer) return send_error(res, answer.error());
    // is_object must be tested first: contains gives false on other JSON types, and the operator[]
    // calls below need an object that holds the key.
    if (!answer.value().is_object() || !answer.value().contains("images")) {
      return send_error(res, {ErrorKind::Upstream, "the image server's answer has no 'images'"});
    }
    auto pictures = answered_pictures(answer.value()["images"], request.value(), seed);
    if (!pictures) return send_error(res, pictures.error());
    // A failed save turns the whole request into an error, so no answer goes out with ids that the
    // history does not hold.
    if (auto saved = store(ctx, owner.value(), pictures.value()); !saved) return send_error(res, saved.error());
    // The rest of the server's answer is passed on as it came; "ids" is the one key added.
    answer.value()["ids"] = ids_of(pictures.value());
    return send_json(res, answer.value());
  }

  auto& painting = request.value();
  // Filled in before the loop because history_settings reads the same request, so the stored
  // settings name the model that was used.
  if (painting.model.empty()) painting.model = kOfflineModelTitle;
  // The 0.75 default matters only with a first picture; without one no blending takes place and
  // the answer reports the strength as null.
  const double strength = painting.denoising_strength.value_or(0.75);
  auto images = Json::array();
  std::vector<NewPicture> pictures;
  for (int i = 0; i < painting.batch_size; ++i) {
    // A copy for each picture, so that only the seed differs between them. Seed 7 with batch_size
    // 3 paints with 7, 8 and 9, the same numbers that "all_seeds" lists below.
    auto render = painting.render;
    render.seed = seed + i;
    auto picture = render_picture(render);
    if (initial) picture = blend_with_initial(picture, *initial, strength);
    auto png = encode_png(picture);
    // Encoded for the answer before the bytes are moved into the stored picture on the next line;
    // the other order would send an empty image.
    images.push_back(encode_base64(png));
    pictures.push_back({new_id(), std::move(png), ".png", history_settings(painting, render.seed, render.width, render.height)});
  }
  if (auto saved = store(ctx, owner.value(), pictures); !saved) return send_error(res, saved.error());
  Json seeds = Json::array();
  for (int i = 0; i < painting.batch_size; ++i) seeds.push_back(seed + i);
  // Sent as a JSON text inside the JSON answer, the way the web UI's API carries "info", hence the
  // dump() where it is used.
  const Json info{{"seed", seed},
                  {"all_seeds", seeds},
                  {"sd_model_name", kOfflineModelTitle},
                  {"style", painting.render.style},
                  {"denoising_strength", initial ? Json(strength) : Json()},
                  {"painter", "offline procedural painter: no diffusion model ran"}};
  send_json(res, {{"images", std::move(images)},
                  {"parameters", history_settings(painting, seed, painting.render.width, painting.render.height)},
                  {"info", info.dump()},
                  {"ids", ids_of(pictures)}});
}

// Enlarges one picture and saves the result as a group of one. The source is decoded even when an
// image server does the work, so an unreadable or oversized picture is refused before anything is
// forwarded.
void upscale(PaintingContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto request = read_upscale_request(body.value());
  if (!request) return send_error(res, request.error());
  auto owner = caller(ctx.service, req);
  if (!owner) return send_error(res, owner.error());
  auto source = decode_picture(request.value().image, "image", kMaxInputSide);
  if (!source) return send_error(res, source.error());
  // A missing side defaults to twice the source, capped at kMaxUpscaleSide: a 300 by 200 source
  // becomes 600 by 400 if the cap allows. These two values steer the offline branch; the image
  // server gets the caller's own fields.
  const int width = request.value().width.value_or(std::min(kMaxUpscaleSide, source.value().cols * 2));
  const int height = request.value().height.value_or(std::min(kMaxUpscaleSide, source.value().rows * 2));
  // Fields that every upscale record shares. Both branches copy this and add the model and the
  // size.
  const Json base{{"prompt", ""}, {"tags", nullptr}, {"steps", 0}, {"seed", request.value().seed}};

  if (ctx.image_server) {
    auto forwarded = body.value();
    // Without "resize_mode" 1 a web UI ignores the target size and scales by 2.
    if (request.value().width || request.value().height) forwarded["resize_mode"] = 1;
    auto answer = ctx.image_server->call("POST", "/sdapi/v1/extra-single-image", forwarded.dump());
    if (!answer) return send_error(res, answer.error());
    if (!answer.value().is_object() || !answer.value().contains("image") || !answer.value()["image"].is_string()) {
      return send_error(res, {ErrorKind::Upstream, "the image server's answer has no 'image'"});
    }
    auto bytes = decode_base64(answer.value()["image"].get<std::string>(), "the image server's picture");
    if (!bytes) return send_error(res, {ErrorKind::Upstream, bytes.error().detail});
    auto picture = inspect_picture(std::move(bytes.value()), "the image server's picture", kMaxAnswerSide);
    if (!picture) return send_error(res, {ErrorKind::Upstream, picture.error().detail});
    // The recorded size is that of the picture the server returned, which need not equal the size
    // asked for.
    Json settings = base;
    settings.update(Json{{"model", request.value().upscaler}, {"width", picture.value().width},
                         {"height", picture.value().height}});
    std::vector<NewPicture> pictures{{new_id(), std::move(picture.value().bytes),
                                      picture_extension(picture.value().format), settings}};
    if (auto saved = store(ctx, owner.value(), pictures); !saved) return send_error(res, saved.error());
    answer.value()["ids"] = ids_of(pictures);
    return send_json(res, answer.value());
  }

  const auto resampler = resampler_for(request.value().upscaler);
  auto png = encode_png(resample(source.value(), width, height, resampler));
  const auto note = "Resized " + std::to_string(source.value().cols) + "×" + std::to_string(source.value().rows) +
                    " to " + std::to_string(width) + "×" + std::to_string(height) + " with the " + resampler.name +
                    " filter (offline painter: no learned upscaler ran)";
  Json settings = base;
  settings.update(Json{{"model", resampler.name}, {"width", width}, {"height", height}});
  // png is copied here, not moved, because the answer below still encodes it.
  std::vector<NewPicture> pictures{{new_id(), png, ".png", settings}};
  if (auto saved = store(ctx, owner.value(), pictures); !saved) return send_error(res, saved.error());
  send_json(res, {{"image", encode_base64(png)}, {"html_info", note}, {"upscaler", resampler.name},
                  {"ids", ids_of(pictures)}});
}

// GET answers relayed from the image server when there is one, else the offline painter's own.
void relay_or(PaintingContext& ctx, httplib::Response& res, const char* path, bool want_array, const Json& offline) {
  if (!ctx.image_server) return send_json(res, offline);
  auto answer = ctx.image_server->call("GET", path);
  if (!answer) return send_error(res, answer.error());
  // Passes an array when one is wanted and an object when one is not. Strings, numbers and null
  // fail in either case, so a client does not receive a shape it cannot read.
  if (answer.value().is_array() != want_array || (!want_array && !answer.value().is_object())) {
    return send_error(res, {ErrorKind::Upstream, std::string("the image server's ") + path + " answer has the wrong shape"});
  }
  send_json(res, answer.value());
}

// Switches the model on the image server by forwarding the whole body, so other options in it
// travel along. Offline there is nothing to switch: the built-in title is confirmed and any other
// name is refused.
void switch_model(PaintingContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto model = required_string(body.value(), "sd_model_checkpoint");
  if (!model) return send_error(res, model.error());
  if (ctx.image_server) {
    auto answer = ctx.image_server->call("POST", "/sdapi/v1/options", body.value().dump());
    if (!answer) return send_error(res, answer.error());
    return send_json(res, answer.value());
  }
  if (model.value() != kOfflineModelTitle) {
    return send_error(res, {ErrorKind::InvalidValue, std::string("the offline painter has one model, ") + kOfflineModelTitle});
  }
  send_json(res, {{"sd_model_checkpoint", kOfflineModelTitle}});
}

void history(PaintingContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // An empty body counts as an empty object, so a bare POST returns the first page with the
  // default limit of 20.
  auto body = parse_json_object(req.body.empty() ? "{}" : req.body);
  if (!body) return send_error(res, body.error());
  auto limit = optional_integer(body.value(), "limit");
  auto page = optional_integer(body.value(), "pageNum");
  if (!limit) return send_error(res, limit.error());
  if (!page) return send_error(res, page.error());
  const auto count = limit.value().value_or(20);
  const auto number = page.value().value_or(0);
  if (count < 0 || count > kMaxHistoryLimit) {
    return send_error(res, {ErrorKind::InvalidValue, "'limit' must lie between 0 and " + std::to_string(kMaxHistoryLimit)});
  }
  if (number < 0 || number > 1'000'000) return send_error(res, {ErrorKind::InvalidValue, "'pageNum' must be 0 or more"});
  auto owner = caller(ctx.service, req);
  if (!owner) return send_error(res, owner.error());
  auto groups = ctx.store.history(owner.value(), count, number);
  if (!groups) return send_error(res, groups.error());
  send_json(res, groups.value());
}

void delete_pictures(PaintingContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // With exceptions turned off, a syntax error gives a discarded value, which the next line turns
  // into an error answer.
  const auto ids = Json::parse(req.body, nullptr, false);
  if (ids.is_discarded()) return send_error(res, {ErrorKind::MalformedJson, {}});
  if (!ids.is_array()) return send_error(res, {ErrorKind::WrongType, "the body must be a list of picture ids"});
  if (ids.size() > kMaxDeletedIds) {
    return send_error(res, {ErrorKind::InvalidValue, "at most " + std::to_string(kMaxDeletedIds) + " ids at once"});
  }
  std::vector<std::string> list;
  // The whole list is checked before the store is touched, so one bad id refuses the request and
  // nothing is removed.
  for (const auto& id : ids) {
    if (!id.is_string()) return send_error(res, {ErrorKind::WrongType, "every picture id must be a string"});
    if (auto ok = check_id(id.get<std::string>(), "a picture id"); !ok) return send_error(res, ok.error());
    list.push_back(id.get<std::string>());
  }
  auto owner = caller(ctx.service, req);
  if (!owner) return send_error(res, owner.error());
  // The owner goes along with the ids, as it does for history, and the answer reports the count or
  // result that the store gives back.
  auto removed = ctx.store.remove(owner.value(), list);
  if (!removed) return send_error(res, removed.error());
  send_json(res, {{"deleted", removed.value()}});
}

}  // namespace

// Registers the handlers. Each lambda holds ctx by reference, so the context must outlive the
// server. The API paths mirror those of the web UI below our own prefix, while the short
// "/sdapi/v1/..." paths passed to relay_or are the ones called on the image server.
void add_painting_routes(httplib::Server& server, PaintingContext& ctx) {
  const std::string base = std::string(kChatPrefix) + "/public/chat";
  const std::string api = base + "/sdapi/v1";
  server.Get(api + "/options", [&ctx](const httplib::Request&, httplib::Response& res) {
    relay_or(ctx, res, "/sdapi/v1/options", false, {{"sd_model_checkpoint", kOfflineModelTitle}});
  });
  server.Post(api + "/options", [&ctx](const httplib::Request& req, httplib::Response& res) { switch_model(ctx, req, res); });
  server.Get(api + "/sd-models", [&ctx](const httplib::Request&, httplib::Response& res) {
    relay_or(ctx, res, "/sdapi/v1/sd-models", true,
             Json::array({{{"title", kOfflineModelTitle},
                           {"model_name", kOfflineModelName},
                           {"hash", nullptr},
                           {"sha256", nullptr},
                           {"filename", "(built into quorvel-services)"},
                           {"config", nullptr}}}));
  });
  server.Get(api + "/samplers", [&ctx](const httplib::Request&, httplib::Response& res) {
    relay_or(ctx, res, "/sdapi/v1/samplers", true,
             Json::array({{{"name", kOfflineSamplerName}, {"aliases", Json::array()}, {"options", Json::object()}}}));
  });
  server.Post(api + "/txt2img", [&ctx](const httplib::Request& req, httplib::Response& res) { generate(ctx, req, res, false); });
  server.Post(api + "/img2img", [&ctx](const httplib::Request& req, httplib::Response& res) { generate(ctx, req, res, true); });
  server.Post(api + "/extra-single-image", [&ctx](const httplib::Request& req, httplib::Response& res) { upscale(ctx, req, res); });
  server.Post(base + "/getHistoryImages", [&ctx](const httplib::Request& req, httplib::Response& res) { history(ctx, req, res); });
  server.Post(base + "/deleteImages", [&ctx](const httplib::Request& req, httplib::Response& res) { delete_pictures(ctx, req, res); });
}

}  // namespace quorvel::services
