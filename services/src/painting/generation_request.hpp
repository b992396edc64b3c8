// The checked fields of the painting proxy's requests. Every bound lives here, so the offline
// painter and the forwarding to an image server refuse the same things.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "painting/renderer.hpp"

namespace quorvel::services {

// Generation: each side 64–2048 pixels and at most kMaxGenerationArea pixels in all (a
// 1024 × 1024 picture, plus room for the screen rounding both sides up to multiples of 64).
inline constexpr int kMinSide = 64;
inline constexpr int kMaxSide = 2048;
inline constexpr std::int64_t kMaxGenerationArea = 2048 * 640;
inline constexpr int kMaxBatch = 10;
inline constexpr int kMaxSteps = 150;
// Upscaling: each side up to 4096 pixels, at most 4096 × 1024 pixels in all.
inline constexpr int kMaxUpscaleSide = 4096;
inline constexpr std::int64_t kMaxUpscaleArea = 4096 * 1024;
// Largest side of a picture a request may bring along.
inline constexpr int kMaxInputSide = 4096;

struct GenerationRequest {
  RenderRequest render;         // prompt, negative prompt, style, size, steps; seed as sent (-1 = random)
  double cfg_scale = 7;
  std::string model;
  std::string sampler;
  nlohmann::ordered_json tags;  // a list of labels, or null
  int batch_size = 1;
  std::optional<double> denoising_strength;
  std::optional<std::string> init_image;  // Base64, image to image only
};

// Reads a text-to-image (`image_to_image` false) or image-to-image body. The initial picture
// is only looked at (not decoded) here.
Result<GenerationRequest> read_generation_request(const nlohmann::ordered_json& body, bool image_to_image);

struct UpscaleRequest {
  std::string image;  // Base64
  std::optional<int> width;
  std::optional<int> height;
  std::string upscaler;
  std::int64_t seed = -1;
};

Result<UpscaleRequest> read_upscale_request(const nlohmann::ordered_json& body);

// `seed` when it is set (0 or more); otherwise a random seed that leaves room for `batch`
// consecutive seeds.
std::int64_t resolve_seed(std::int64_t seed, int batch);

// The settings a history entry keeps for one picture of a generation.
nlohmann::ordered_json history_settings(const GenerationRequest& request, std::int64_t seed, int width, int height);

}  // namespace quorvel::services
