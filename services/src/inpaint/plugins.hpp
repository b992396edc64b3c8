// The plugins this service really runs offline, each on OpenCV: background removal and
// click segmentation with GrabCut, and an upscale by Lanczos resampling.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "core/result.hpp"
#include "inpaint/picture_codec.hpp"

namespace quorvel::services::inpaint {

// Names as the service lists them; `model` names the method truthfully.
inline constexpr const char* kRemoveBgModel = "opencv-grabcut";
inline constexpr const char* kUpscaleModel = "opencv-lanczos4-x2";
inline constexpr const char* kSegmentModel = "opencv-grabcut-clicks";
inline constexpr int kUpscaleFactor = 2;

// The picture with a new alpha channel: opaque on the foreground GrabCut finds inside a frame
// slightly smaller than the picture, transparent elsewhere.
Picture remove_background(const Picture& picture);

struct Click {
  int x = 0;
  int y = 0;
  bool positive = true;
};

// A 0/255 mask of the object under the positive clicks, kept away from the negative ones;
// empty (all 0) when there is no positive click.
cv::Mat segment_from_clicks(const Picture& picture, const std::vector<Click>& clicks);

// The picture `factor` times larger, resampled with Lanczos (alpha bilinear).
Picture upscale(const Picture& picture, int factor);

}  // namespace quorvel::services::inpaint
