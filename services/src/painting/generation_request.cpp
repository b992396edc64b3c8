/*
 * Turns the JSON bodies of painting requests into typed structs and refuses values out of range.
 * Small helpers read one optional field each and pass on either a value or an error; the two
 * readers apply defaults, check the combined limits and return the first error they meet. The seed
 * stays as sent during reading, and a separate function swaps a negative one for a random number.
 * The settings for a history entry are built from the same request struct.
 */
#include "painting/generation_request.hpp"

#include <sodium.h>

#include "core/json_input.hpp"

namespace quorvel::services {

namespace {

// Counted in bytes, not characters, and applied to each text read through optional_text, model and
// sampler names included.
constexpr std::size_t kMaxPromptBytes = 16 * 1024;

Error invalid(const std::string& detail) { return {ErrorKind::InvalidValue, detail}; }

// Both bounds are allowed values. A field that was not given comes back as an empty optional, so
// the caller picks the default.
Result<std::optional<long long>> bounded_integer(const nlohmann::ordered_json& body, const char* field, long long min,
                                                 long long max) {
  auto value = optional_integer(body, field);
  if (!value) return value.error();
  if (value.value() && (*value.value() < min || *value.value() > max)) {
    return invalid("'" + std::string(field) + "' must lie between " + std::to_string(min) + " and " +
                   std::to_string(max));
  }
  return value;
}

// Missing and null both become an empty string, so later code cannot tell them from text sent
// empty.
Result<std::string> optional_text(const nlohmann::ordered_json& body, const char* field) {
  if (!body.contains(field) || body[field].is_null()) return std::string();
  auto text = required_string(body, field);
  if (!text) return text.error();
  if (text.value().size() > kMaxPromptBytes) {
    return invalid("'" + std::string(field) + "' is longer than " + std::to_string(kMaxPromptBytes) + " bytes");
  }
  return text;
}

}  // namespace

Result<GenerationRequest> read_generation_request(const nlohmann::ordered_json& body, bool image_to_image) {
  GenerationRequest request;
  auto width = bounded_integer(body, "width", kMinSide, kMaxSide);
  auto height = bounded_integer(body, "height", kMinSide, kMaxSide);
  auto steps = bounded_integer(body, "steps", 1, kMaxSteps);
  auto batch = bounded_integer(body, "batch_size", 1, kMaxBatch);
  auto seed = bounded_integer(body, "seed", -1, 4294967295LL);
  // All five results are collected before any is used; if several are wrong, the first in this
  // order is reported.
  for (const auto* field : {&width, &height, &steps, &batch, &seed}) {
    if (!*field) return field->error();
  }
  request.render.width = static_cast<int>(width.value().value_or(512));
  request.render.height = static_cast<int>(height.value().value_or(512));
  // Two sides can each be in range and still be too much together: 1088 × 1088 is 1183744 pixels
  // and passes the limit of 1310720, while 1152 × 1152 is 1327104 and is refused.
  if (static_cast<std::int64_t>(request.render.width) * request.render.height > kMaxGenerationArea) {
    return invalid(std::to_string(request.render.width) + "×" + std::to_string(request.render.height) +
                   " is more than " + std::to_string(kMaxGenerationArea) + " pixels");
  }
  request.render.steps = static_cast<int>(steps.value().value_or(20));
  request.batch_size = static_cast<int>(batch.value().value_or(1));
  // -1 stays in place here and means random; resolve_seed turns it into a real seed.
  request.render.seed = seed.value().value_or(-1);

  // The screen sends "cfgScale"; image servers call it "cfg_scale".
  auto cfg = optional_number(body, body.contains("cfgScale") ? "cfgScale" : "cfg_scale");
  // If the body has "cfgScale", that field alone counts and "cfg_scale" is not consulted, even
  // when both are there.
  if (!cfg) return cfg.error();
  request.cfg_scale = cfg.value().value_or(7.0);
  if (request.cfg_scale < 1 || request.cfg_scale > 30) return invalid("the cfg scale must lie between 1 and 30");

  auto prompt = optional_text(body, "prompt");
  auto negative = optional_text(body, "negative_prompt");
  auto style = optional_text(body, "style");
  auto model = optional_text(body, "model");
  auto sampler = optional_text(body, "sampler_name");
  for (const auto* field : {&prompt, &negative, &style, &model, &sampler}) {
    if (!*field) return field->error();
  }
  request.render.prompt = prompt.value();
  request.render.negative_prompt = negative.value();
  request.render.style = style.value();
  request.model = model.value();
  request.sampler = sampler.value();

  // Absent tags become null rather than an empty list, and history_settings passes that difference
  // on.
  request.tags = body.contains("tags") ? body["tags"] : nlohmann::ordered_json();
  if (!request.tags.is_null()) {
    if (!request.tags.is_array()) return Error{ErrorKind::WrongType, "field 'tags' must be a list of strings or null"};
    for (const auto& tag : request.tags) {
      if (!tag.is_string()) return Error{ErrorKind::WrongType, "field 'tags' must be a list of strings or null"};
    }
  }

  auto strength = optional_number(body, "denoising_strength");
  if (!strength) return strength.error();
  if (strength.value() && (*strength.value() < 0 || *strength.value() > 1)) {
    return invalid("'denoising_strength' must lie between 0 and 1");
  }
  // No default is filled in, so an unset strength remains distinct from an explicit 0.
  request.denoising_strength = strength.value();

  if (image_to_image) {
    // The order matters: indexing a const JSON object by a missing key is undefined, and element 0
    // may be read only once the value is known to be an array of one.
    if (!body.contains("init_images") || !body["init_images"].is_array() || body["init_images"].size() != 1 ||
        !body["init_images"][0].is_string()) {
      return Error{ErrorKind::MissingField, "field 'init_images' must be a list of one Base64 picture"};
    }
    request.init_image = body["init_images"][0].get<std::string>();
  }
  return request;
}

Result<UpscaleRequest> read_upscale_request(const nlohmann::ordered_json& body) {
  UpscaleRequest request;
  auto image = required_string(body, "image");
  if (!image) return image.error();
  request.image = std::move(image.value());
  auto width = bounded_integer(body, "upscaling_resize_w", 1, kMaxUpscaleSide);
  auto height = bounded_integer(body, "upscaling_resize_h", 1, kMaxUpscaleSide);
  if (!width) return width.error();
  if (!height) return height.error();
  // Sides that were not sent stay empty in the result; the 512 in the area check below only stands
  // in for them there.
  if (width.value()) request.width = static_cast<int>(*width.value());
  if (height.value()) request.height = static_cast<int>(*height.value());
  // 4096 × 1024 and 2048 × 2048 both come to exactly 4194304 pixels and pass. A width of 4096
  // without a height counts as 4096 × 512.
  if (static_cast<std::int64_t>(request.width.value_or(512)) * request.height.value_or(512) > kMaxUpscaleArea) {
    return invalid("an upscale is at most " + std::to_string(kMaxUpscaleArea) + " pixels");
  }
  auto seed = bounded_integer(body, "seed", -1, 4294967295LL);
  if (!seed) return seed.error();
  request.seed = seed.value().value_or(-1);
  auto upscaler = optional_text(body, "upscaler_1");
  if (!upscaler) return upscaler.error();
  request.upscaler = upscaler.value();
  return request;
}

// Seed and size are parameters because the request may still hold -1 as its seed, and each picture
// of a batch can have its own. Keys keep the order written here, since ordered_json preserves
// insertion order.
nlohmann::ordered_json history_settings(const GenerationRequest& request, std::int64_t seed, int width, int height) {
  return {{"prompt", request.render.prompt},
          {"negativePrompt", request.render.negative_prompt},
          {"tags", request.tags},
          {"cfgScale", request.cfg_scale},
          {"steps", request.render.steps},
          {"seed", seed},
          {"model", request.model},
          {"sampler", request.sampler},
          {"style", request.render.style},
          {"width", width},
          {"height", height}};
}

// A seed of 0 or more is returned unchanged. randombytes_uniform stays below its bound, so a batch
// of 10 draws at most 4294967284, and its tenth consecutive seed is at most 4294967293, which
// still fits in 32 bits. `batch` must not be negative, as it is cast to unsigned.
std::int64_t resolve_seed(std::int64_t seed, int batch) {
  if (seed >= 0) return seed;
  return static_cast<std::int64_t>(randombytes_uniform(0xFFFFFFFFu - static_cast<std::uint32_t>(batch)));
}

}  // namespace quorvel::services
