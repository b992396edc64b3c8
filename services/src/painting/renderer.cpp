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
  const double scale = std::max(static_cast<double>(rendered.cols) / initial.cols,
                                static_cast<double>(rendered.rows) / initial.rows);
  // Rounded up, so the covered picture is never a pixel short of the frame.
  const cv::Size size(std::max(rendered.cols, static_cast<int>(std::ceil(initial.cols * scale))),
                      std::max(rendered.rows, static_cast<int>(std::ceil(initial.rows * scale))));
  cv::Mat covered;
  cv::resize(initial, covered, size, 0, 0, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
  const cv::Rect frame((covered.cols - rendered.cols) / 2, (covered.rows - rendered.rows) / 2, rendered.cols,
                       rendered.rows);
  cv::Mat out;
  const double weight = std::clamp(denoising_strength, 0.0, 1.0);
  cv::addWeighted(covered(frame), 1.0 - weight, rendered, weight, 0, out);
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
