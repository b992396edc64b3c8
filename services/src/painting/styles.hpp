// The finish of each style preset, applied to a composed scene. Every preset changes the
// picture in its own visible way (palette, lines, shapes or grain).
#pragma once

#include <opencv2/core.hpp>

#include <string_view>

#include "painting/scene.hpp"

namespace quorvel::services {

// `scene` is 8-bit BGR; the result has the same size.
cv::Mat apply_style(std::string_view style, const cv::Mat& scene, Rng& rng);

}  // namespace quorvel::services
