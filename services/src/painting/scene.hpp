// The procedural scene behind every offline picture: what the prompt asks for (light, land,
// water, city, plants, a still life) and the seeded random numbers that place it.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "painting/renderer.hpp"

namespace quorvel::services {

// Deterministic random numbers from the request's fingerprint.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}
  double uniform(double low = 0.0, double high = 1.0) {
    return low + (high - low) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }
  int integer(int low, int high) { return low + static_cast<int>(uniform() * (high - low + 1)) % (high - low + 1); }
  bool chance(double p) { return uniform() < p; }

private:
  std::mt19937_64 engine_;
};

// FNV-1a over the fields that make a picture what it is.
std::uint64_t picture_fingerprint(const RenderRequest& request);

enum class Light { Day, Sunset, Night };

struct SceneTraits {
  Light light = Light::Day;
  bool water = false, desert = false, snow = false, forest = false, city = false, mountains = false;
  bool flowers = false, aurora = false, clouds = true, still_life = false, tower = false, fire = false, mist = false;
  std::vector<cv::Vec3f> accents;  // BGR colours named in the prompt, minus those of the negative prompt
};

SceneTraits read_traits(std::string_view prompt, std::string_view negative_prompt, Rng& rng);

// A float BGR picture (0..1) of the scene, before any style's finish.
cv::Mat3f compose_scene(const SceneTraits& traits, int width, int height, int steps, Rng& rng);

}  // namespace quorvel::services
