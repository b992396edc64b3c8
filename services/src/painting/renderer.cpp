/*
 * Turns a request into a finished 8-bit picture, and offers the blending and scaling that go with
 * it. Painting seeds one random generator from the request, reads the prompt into traits, composes
 * a floating-point scene and applies the style. All these stages draw from that same generator in
 * turn, so adding or moving a draw in one changes what the later ones produce.
 */
#include "painting/renderer.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "painting/scene.hpp"
#include "painting/styles.hpp"

namespace quorvel::services {

cv::Mat render_picture(const RenderRequest& request) {
  Rng rng(picture_fingerprint(request));
  const auto traits = read_traits(request.prompt, request.negative_prompt, rng);
  const auto scene = compose_scene(traits, request.width, request.height, std::clamp(request.steps, 1, 150), rng);
  cv::Mat bytes;
  scene.convertTo(bytes, CV_8UC3, 255.0);
  return apply_style(request.style, bytes, rng);
}

cv::Mat blend_with_initial(const cv::Mat& rendered, const cv::Mat& initial, double denoising_strength) {
  // The larger ratio makes the initial picture cover the frame. For 4096 × 1 onto 2048 × 640 the
  // scale is 640, and the source is 3.2 × 1 pixels, widened to 4 columns starting at x = 2046.
  const double scale = std::max(static_cast<double>(rendered.cols) / initial.cols,
                                static_cast<double>(rendered.rows) / initial.rows);
  // Only the part of the initial picture that lands in the frame is resampled, straight to the
  // frame's size: scaling the whole picture first would make a 4096 × 1 picture covering
  // 2048 × 640 into 2.6 million × 640 pixels.
  const double source_width = std::min<double>(initial.cols, rendered.cols / scale);
  const double source_height = std::min<double>(initial.rows, rendered.rows / scale);
  const int x = static_cast<int>(std::floor((initial.cols - source_width) / 2));
  const int y = static_cast<int>(std::floor((initial.rows - source_height) / 2));
  const cv::Rect source(x, y, std::clamp(static_cast<int>(std::ceil(source_width)), 1, initial.cols - x),
                        std::clamp(static_cast<int>(std::ceil(source_height)), 1, initial.rows - y));
  cv::Mat covered;
  // Bicubic keeps enlargements smooth; area averaging avoids aliasing when shrinking.
  cv::resize(initial(source), covered, rendered.size(), 0, 0, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
  cv::Mat out;
  const double weight = std::clamp(denoising_strength, 0.0, 1.0);
  // Both pictures need the same size and channel count here; the resize above takes care of the
  // size only.
  cv::addWeighted(covered, 1.0 - weight, rendered, weight, 0, out);
  return out;
}

Resampler resampler_for(std::string_view upscaler) {
  if (upscaler == "Nearest") return {"Nearest", cv::INTER_NEAREST};
  if (upscaler == "Bicubic") return {"Bicubic", cv::INTER_CUBIC};
  return {"Lanczos", cv::INTER_LANCZOS4};
}

cv::Mat resample(const cv::Mat& image, int width, int height, const Resampler& resampler) {
  cv::Mat out;
  cv::resize(image, out, cv::Size(width, height), 0, 0, resampler.interpolation);
  return out;
}

}  // namespace quorvel::services
