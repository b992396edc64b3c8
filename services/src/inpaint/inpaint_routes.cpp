// "/server-config", "/model", "/inpaint", the plugins and "/adjust_mask".
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <random>

#include "core/concurrency_gate.hpp"
#include "core/json_input.hpp"
#include "core/limits.hpp"
#include "core/low_priority.hpp"
#include "inpaint/inpaint_engine.hpp"
#include "inpaint/inpaint_service.hpp"
#include "inpaint/plugins.hpp"

namespace quorvel::services::inpaint {

using Json = nlohmann::ordered_json;

namespace {

std::string path(const char* tail) { return std::string(kApiPrefix) + tail; }

// Used both for "/model" and for the list in "/server-config", so the two describe the local model
// identically.
Json local_model_record() {
  return Json{{"name", kLocalModel},           {"path", kLocalModel},          {"model_type", "inpaint"},
              {"support_controlnet", false},   {"support_brushnet", false},    {"support_strength", false},
              {"support_outpainting", false},  {"support_powerpaint_v2", false}, {"support_lcm_lora", false},
              {"is_single_file_diffusers", false}, {"need_prompt", false},     {"controlnets", Json::array()},
              {"brushnets", Json::array()}};
}

// Names answered by this service. They are skipped in the upstream's list to avoid doubles, and
// run_plugin does not relay them.
bool is_local_plugin(const std::string& name) { return name == "RemoveBG" || name == "RealESRGAN" || name == "InteractiveSeg"; }

// Starts with the local plugins and model and adds what the upstream reports. If the upstream
// gives no JSON object, the local entries stand alone and the answer still succeeds.
Json server_config(InpaintService& service) {
  Json plugins = Json::array({{{"name", "RemoveBG"}}, {{"name", "RealESRGAN"}}, {{"name", "InteractiveSeg"}}});
  Json models = Json::array({local_model_record()});
  Json samplers = Json::array();
  // The upstream's own models and plugins are offered as well, since requests for them are relayed.
  if (auto upstream = service.upstream.get_json("/server-config"); upstream && upstream->is_object()) {
    for (const auto& plugin : upstream->value("plugins", nlohmann::json::array())) {
      if (plugin.is_object() && plugin.value("name", "") != "" && !is_local_plugin(plugin.value("name", ""))) {
        plugins.push_back({{"name", plugin.value("name", "")}});
      }
    }
    for (const auto& model : upstream->value("modelInfos", nlohmann::json::array())) {
      if (model.is_object() && model.value("name", "") != kLocalModel) models.push_back(Json(model));
    }
    // The sampler list comes entirely from the upstream; without an array there it stays empty.
    if (auto s = upstream->find("samplers"); s != upstream->end() && s->is_array()) samplers = Json(*s);
  }
  // Model switching is shown as disabled without an upstream, matching switch_model, which then
  // accepts no name but the local one.
  return Json{{"plugins", plugins},
              {"modelInfos", models},
              {"removeBGModel", kRemoveBgModel},
              {"removeBGModels", Json::array({kRemoveBgModel})},
              {"realesrganModel", kUpscaleModel},
              {"realesrganModels", Json::array({kUpscaleModel})},
              {"interactiveSegModel", kSegmentModel},
              {"interactiveSegModels", Json::array({kSegmentModel})},
              {"enableFileManager", true},
              {"enableAutoSaving", true},
              {"enableControlnet", false},
              {"controlnetMethod", ""},
              {"disableModelSwitch", !service.upstream.configured()},
              {"isDesktop", false},
              {"samplers", samplers}};
}

// Passes on the upstream's status and body even when that status is an error. An Error of our own
// is sent only when the call itself gave no answer.
void relay(httplib::Response& res, const Result<UpstreamAnswer>& answer) {
  if (!answer) return send_errors(res, answer.error());
  const auto& a = answer.value();
  res.status = a.status;
  if (!a.seed.empty()) res.set_header("X-Seed", a.seed);
  res.set_content(a.body, a.content_type.empty() ? "application/octet-stream" : a.content_type);
}

// The fallback stands in for a field without a value; an error from reading the field is passed on
// rather than replaced by the fallback.
Result<double> number(const Json& body, std::string_view field, double fallback) {
  auto value = optional_number(body, field);
  if (!value) return value.error();
  return value.value().value_or(fallback);
}

Result<bool> flag(const Json& body, std::string_view field) {
  auto value = optional_bool(body, field);
  if (!value) return value.error();
  return value.value().value_or(false);
}

// Builds the field names from the prefix, so "croper" reads "croper_x", "croper_y", "croper_width"
// and "croper_height". Targets and names are paired by index and must stay in the same order.
Result<Rectangle> rectangle(const Json& body, const char* use, const char* prefix) {
  Rectangle r;
  auto on = flag(body, use);
  if (!on) return on.error();
  r.use = on.value();
  const std::string p(prefix);
  int* targets[] = {&r.x, &r.y, &r.width, &r.height};
  const char* names[] = {"_x", "_y", "_width", "_height"};
  // The numbers are read even when the rectangle is switched off, so a coordinate out of range
  // fails the request either way.
  for (int i = 0; i < 4; ++i) {
    auto v = number(body, p + names[i], 0);
    if (!v) return v.error();
    // Checked before the conversion to int. It also leaves room for later sums: a position plus a
    // size stays within two million.
    if (std::abs(v.value()) > 1e6) return Error{ErrorKind::InvalidValue, p + names[i] + " is out of range"};
    *targets[i] = static_cast<int>(std::lround(v.value()));
  }
  return r;
}

Result<InpaintOptions> options_of(const Json& body, std::size_t max_pixels) {
  InpaintOptions o;
  o.max_pixels = max_pixels;
  // A value that is not a string is ignored and the default kept. Unknown strings pass here and
  // are refused by inpaint_cv2.
  if (body.contains("cv2_flag") && body["cv2_flag"].is_string()) o.flag = body["cv2_flag"].get<std::string>();
  if (body.contains("hd_strategy") && body["hd_strategy"].is_string()) o.hd_strategy = body["hd_strategy"].get<std::string>();
  struct IntField {
    const char* name;
    int* target;
  };
  // The keys are looked up exactly as spelled here. Changing a spelling would raise no error: the
  // client's value would go unread and the default would apply.
  for (const auto& [name, target] : {IntField{"cv2_radius", &o.radius}, IntField{"hd_strategy_crop_triger_size", &o.crop_trigger_size},
                                     IntField{"hd_strategy_crop_margin", &o.crop_margin},
                                     IntField{"hd_trategy_resize_imit", &o.resize_limit}, IntField{"sd_mask_blur", &o.mask_blur}}) {
    // The fallback is the member's present value, so an absent field keeps the default set in
    // InpaintOptions. The narrower ranges, such as 1 to 100 for the radius, are checked in
    // inpaint_cv2.
    auto v = number(body, name, *target);
    if (!v) return v.error();
    if (std::abs(v.value()) > 1e6) return Error{ErrorKind::InvalidValue, std::string(name) + " is out of range"};
    *target = static_cast<int>(std::lround(v.value()));
  }
  auto cropper = rectangle(body, "use_croper", "croper");
  if (!cropper) return cropper.error();
  auto extender = rectangle(body, "use_extender", "extender");
  if (!extender) return extender.error();
  o.cropper = cropper.value();
  o.extender = extender.value();
  return o;
}

// Takes a required data URL through its bytes to a decoded picture and stops at the first step
// that fails. The field's name goes into the later steps so that their errors can mention it.
Result<Picture> picture_field(const Json& body, const char* field, std::size_t max_pixels) {
  auto url = required_string(body, field);
  if (!url) return url.error();
  auto bytes = bytes_of_data_url(url.value(), std::string("the ") + field);
  if (!bytes) return bytes.error();
  return decode_picture(bytes.value(), max_pixels, std::string("the ") + field);
}

// The seed reported back: the one asked for, else a fresh one. cv2 itself uses no randomness,
// so the same request gives the same picture whatever the seed.
std::string seed_of(const Json& body) {
  // A negative or non-integer seed counts as none, so -1 gets a fresh number.
  if (auto seed = body.find("sd_seed"); seed != body.end() && seed->is_number_integer() && seed->get<long long>() >= 0) {
    return std::to_string(seed->get<long long>());
  }
  // One generator for each thread, so requests handled in parallel share no state and need no
  // lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<long long>(0, 2147483647)(random));
}

// With another model selected, the body goes to the upstream unparsed. Otherwise the picture is
// decoded before the mask, because decode_mask is given the picture's size. Each step answers its
// own error and returns, so exactly one response is written.
void run_inpaint(InpaintService& service, const httplib::Request& req, httplib::Response& res) {
  if (service.model() != kLocalModel) return relay(res, service.upstream.post("/inpaint", req.body, "application/json"));
  auto body = parse_json_object(req.body);
  if (!body) return send_errors(res, body.error());
  auto picture = picture_field(body.value(), "image", service.max_pixels);
  if (!picture) return send_errors(res, picture.error());
  auto mask_url = required_string(body.value(), "mask");
  if (!mask_url) return send_errors(res, mask_url.error());
  auto mask_bytes = bytes_of_data_url(mask_url.value(), "the mask");
  if (!mask_bytes) return send_errors(res, mask_bytes.error());
  auto mask = decode_mask(mask_bytes.value(), picture.value().bgr.size(), service.max_pixels);
  if (!mask) return send_errors(res, mask.error());
  auto options = options_of(body.value(), service.max_pixels);
  if (!options) return send_errors(res, options.error());
  // With the extender an empty mask is allowed, since extend masks whatever lies outside the
  // picture.
  if (!options.value().extender.use && cv::countNonZero(mask.value()) == 0) {
    return send_errors(res, {ErrorKind::InvalidValue, "the mask is empty: paint over what should go"});
  }
  auto result = inpaint_cv2(picture.value(), mask.value(), options.value());
  if (!result) return send_errors(res, result.error());
  res.set_header("X-Seed", seed_of(body.value()));
  send_png(res, encode_picture(result.value()));
}

// Serves both plugin paths; to_mask tells which one was called. A plugin run here gets its picture
// decoded, while one unknown here is relayed with the body unchanged.
void run_plugin(InpaintService& service, const httplib::Request& req, httplib::Response& res, bool to_mask) {
  auto body = parse_json_object(req.body);
  if (!body) return send_errors(res, body.error());
  auto name = required_string(body.value(), "name");
  if (!name) return send_errors(res, name.error());
  const bool runs_here = to_mask ? name.value() == "InteractiveSeg" : (name.value() == "RemoveBG" || name.value() == "RealESRGAN");
  if (!runs_here) {
    // A local plugin asked for on the wrong path, such as "RemoveBG" on the mask path, is answered
    // with NotFound and not relayed.
    if (!service.upstream.configured() || is_local_plugin(name.value())) {
      return send_errors(res, {ErrorKind::NotFound, "the plugin '" + name.value() + "' is not available here"});
    }
    return relay(res, service.upstream.post(to_mask ? "/run_plugin_gen_mask" : "/run_plugin_gen_image", req.body,
                                            "application/json"));
  }
  auto picture = picture_field(body.value(), "image", service.max_pixels);
  if (!picture) return send_errors(res, picture.error());
  const auto& p = picture.value();
  if (name.value() == "RemoveBG") return send_png(res, encode_picture(remove_background(p)));
  if (name.value() == "RealESRGAN") {
    auto scale = number(body.value(), "scale", 1);
    if (!scale) return send_errors(res, scale.error());
    // The editor asks with scale 1; an upscale always enlarges, by its model's factor or more.
    const int factor = std::clamp(static_cast<int>(std::lround(scale.value())), kUpscaleFactor, 4);
    // Checked before upscale allocates anything. Both sides grow, so the factor counts twice: 1000
    // by 1000 at factor 4 makes 16,000,000 pixels. The first operand is size_t, which keeps the
    // product out of int.
    if (static_cast<std::size_t>(p.bgr.total()) * factor * factor > service.max_pixels) {
      return send_errors(res, {ErrorKind::PayloadTooLarge, "the upscaled picture would have more than the " +
                                                               std::to_string(service.max_pixels) +
                                                               " pixels this service accepts"});
    }
    return send_png(res, encode_picture(upscale(p, factor)));
  }
  // Only "InteractiveSeg" gets this far, as the two other local plugins have returned above.
  std::vector<Click> clicks;
  const auto list = body.value().find("clicks");
  if (list == body.value().end() || !list->is_array()) {
    return send_errors(res, {ErrorKind::MissingField, "clicks must be a list of [x, y, label, index]"});
  }
  for (const auto& click : *list) {
    // Three numbers are required. A fourth item, the index, may follow but is not read.
    if (!click.is_array() || click.size() < 3 || !click[0].is_number() || !click[1].is_number() || !click[2].is_number()) {
      return send_errors(res, {ErrorKind::WrongType, "each click must be [x, y, label, index]"});
    }
    // Coordinates are cut toward zero, so 12.9 becomes 12. A label above 0 gives true, while 0 or
    // a negative one gives false.
    clicks.push_back({static_cast<int>(click[0].get<double>()), static_cast<int>(click[1].get<double>()),
                      click[2].get<double>() > 0});
  }
  send_png(res, encode_png(mask_overlay(segment_from_clicks(p, clicks))));
}

// Decodes the mask, changes it with adjust_mask and returns it as a PNG made by mask_overlay, the
// same form that run_plugin uses for its masks.
void run_adjust_mask(InpaintService& service, const httplib::Request& req, httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_errors(res, body.error());
  auto operate = required_string(body.value(), "operate");
  if (!operate) return send_errors(res, operate.error());
  auto kernel = number(body.value(), "kernel_size", 12);
  if (!kernel) return send_errors(res, kernel.error());
  auto url = required_string(body.value(), "mask");
  if (!url) return send_errors(res, url.error());
  auto bytes = bytes_of_data_url(url.value(), "the mask");
  if (!bytes) return send_errors(res, bytes.error());
  // There is no picture to take a size from here, so the mask's own size is read from its bytes
  // and passed to decode_mask.
  auto size = sniff_picture(bytes.value());
  if (!size) return send_errors(res, {ErrorKind::InvalidValue, "the mask is not a PNG, JPEG, WebP or BMP picture"});
  auto mask = decode_mask(bytes.value(), {size.value().width, size.value().height}, service.max_pixels);
  if (!mask) return send_errors(res, mask.error());
  // Rounded to the nearest whole number, so 12.4 becomes 12; adjust_mask then checks the range.
  auto adjusted = adjust_mask(mask.value(), operate.value(), static_cast<int>(std::lround(kernel.value())));
  if (!adjusted) return send_errors(res, adjusted.error());
  send_png(res, encode_png(mask_overlay(adjusted.value())));
}

// Changes the model for the whole service, not for one client: later "/inpaint" and "/model"
// requests follow the new choice.
void switch_model(InpaintService& service, const httplib::Request& req, httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_errors(res, body.error());
  auto name = required_string(body.value(), "name");
  if (!name) return send_errors(res, name.error());
  if (name.value() != kLocalModel) {
    if (!service.upstream.configured()) {
      return send_errors(res, {ErrorKind::NotFound, "no model named '" + name.value() + "'; this service runs cv2"});
    }
    auto answer = service.upstream.post("/model", req.body, "application/json");
    // The upstream must answer 200 before the choice is recorded. After any other answer the
    // current model stays, and the client sees what the upstream said.
    if (!answer || answer.value().status != 200) return relay(res, answer);
  }
  {
    // The lock is taken after the upstream call has ended, so a slow upstream does not hold up
    // requests that need this mutex.
    std::lock_guard lock(service.model_mutex);
    service.current_model = name.value();
  }
  res.set_content(Json(name.value()).dump(), "application/json");
}

}  // namespace

// Status and text both follow from the error's kind and detail, which gives all local errors the
// same JSON shape. Also handed to heavy_work_handler as its way of answering errors.
void send_errors(httplib::Response& res, const Error& error) {
  res.status = error_info(error.kind).status;
  res.set_content(Json{{"errors", error_text(error)}}.dump(), "application/json");
}

void send_png(httplib::Response& res, const std::string& png) { res.set_content(png, "image/png"); }

// Gives errors raised by the HTTP library itself the same JSON form as those of the routes.
void answer_library_errors(httplib::Server& server) {
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // A body means that a route has already answered, perhaps with a relayed upstream error;
    // replacing it would lose that message.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    send_errors(res, {error_kind_for_status(res.status), res.status == 404 ? "no such path" : ""});
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The exception's content is not passed on; the client sees just the general Internal error.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_errors(res, {ErrorKind::Internal, {}});
  });
}

// The handlers keep a reference to service, so it must outlive the server's use of these routes.
void add_inpaint_routes(httplib::Server& server, InpaintService& service) {
  server.Get(path("/server-config"), [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(server_config(service).dump(), "application/json");
  });
  server.Get(path("/model"), [&service](const httplib::Request&, httplib::Response& res) {
    // The local model is described without contacting the upstream; for another one the upstream's
    // own record is relayed.
    if (service.model() == kLocalModel) return res.set_content(local_model_record().dump(), "application/json");
    relay(res, service.upstream.get("/model"));
  });
  server.Post(path("/model"), [&service](const httplib::Request& req, httplib::Response& res) { switch_model(service, req, res); });
  // The picture work shares one cap: each request holds several copies of a picture of up to
  // QUORVEL_INPAINT_MAX_PIXELS.
  auto work = std::make_shared<ConcurrencyGate>(limits::kInpaintAtOnce, "inpainting requests");
  // Each wrapped handler holds its own shared_ptr to the one gate, which keeps the gate alive
  // after this function returns. Requests that end up relayed go through the same wrapper.
  const auto gated = [work](auto handler) { return heavy_work_handler(work, send_errors, handler); };
  server.Post(path("/inpaint"),
              gated([&service](const httplib::Request& req, httplib::Response& res) { run_inpaint(service, req, res); }));
  server.Post(path("/run_plugin_gen_image"),
              gated([&service](const httplib::Request& req, httplib::Response& res) { run_plugin(service, req, res, false); }));
  server.Post(path("/run_plugin_gen_mask"),
              gated([&service](const httplib::Request& req, httplib::Response& res) { run_plugin(service, req, res, true); }));
  // Registered without the gate, so mask edits do not count toward the cap on picture work.
  server.Post(path("/adjust_mask"), [&service](const httplib::Request& req, httplib::Response& res) { run_adjust_mask(service, req, res); });
}

}  // namespace quorvel::services::inpaint
