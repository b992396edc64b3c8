// The built-in offline painter. It is no diffusion model: it composes a procedural picture
// (sky, light, land, water, city, trees or a still life, chosen from the words of the prompt)
// and finishes it in the look of one of the 16 style presets. The same request always gives
// the same picture; another seed, prompt, negative prompt or style gives another.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::services {

// What the offline painter says about itself wherever models and samplers are listed.
inline constexpr const char* kOfflineModelTitle = "quorvel-offline-procedural";
inline constexpr const char* kOfflineModelName = "Quorvel offline procedural painter (no diffusion model)";
inline constexpr const char* kOfflineSamplerName = "Procedural";

struct RenderRequest {
  std::string prompt;
  std::string negative_prompt;
  std::int64_t seed = 0;
  std::string style;  // a preset id; unknown or empty ids paint without a preset's finish
  int width = 512;
  int height = 512;
  int steps = 20;  // more steps add detail (clouds, ridges, flowers)
};

// The 16 style preset ids, in the order the painting screen lists them.
const std::vector<std::string>& style_preset_ids();
bool is_style_preset(std::string_view id);

// An 8-bit BGR picture of exactly width × height.
cv::Mat render_picture(const RenderRequest& request);

// Image to image: the initial picture covers the frame (scaled and centred), then the rendered
// picture is laid over it with weight `denoising_strength` (0 keeps the initial picture, 1
// replaces it).
cv::Mat blend_with_initial(const cv::Mat& rendered, const cv::Mat& initial, double denoising_strength);

// A resampling filter for upscaling, by the name a client asks for.
struct Resampler {
  std::string name;  // the filter actually used: "Lanczos", "Nearest" or "Bicubic"
  int interpolation;
};
// "Nearest" → nearest neighbour; "Bicubic" → bicubic; everything else (including "None" and
// the learned upscalers this painter does not have) → Lanczos.
Resampler resampler_for(std::string_view upscaler);
cv::Mat resample(const cv::Mat& image, int width, int height, const Resampler& resampler);

}  // namespace quorvel::services
