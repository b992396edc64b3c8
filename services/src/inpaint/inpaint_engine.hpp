// The offline inpainting model: OpenCV's Navier–Stokes and Telea inpainting, with the crop
// and resize strategies for large pictures, mask feathering, a crop rectangle that limits the
// work and an extend rectangle whose new area is filled (outpainting).
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>

#include "core/result.hpp"
#include "inpaint/picture_codec.hpp"

namespace quorvel::services::inpaint {

struct Rectangle {
  bool use = false;
  int x = 0, y = 0, width = 0, height = 0;
};

struct InpaintOptions {
  std::string flag = "INPAINT_NS";  // or "INPAINT_TELEA"
  int radius = 5;                   // neighbourhood of each inpainted point, 1 to 100
  std::string hd_strategy = "Crop";  // "Crop", "Resize" or "Original"
  int crop_trigger_size = 640;        // longer side above which "Crop" works box by box
  int crop_margin = 128;              // context kept around each masked box
  int resize_limit = 2048;            // longer side "Resize" works at
  int mask_blur = 0;                  // feather width in pixels at the mask's edge
  Rectangle cropper;                  // only this part of the picture is worked on
  Rectangle extender;                 // the result's frame in picture pixels (may start left of/above it)
  std::size_t max_pixels = 0;         // cap of the result's size
};

// The picture with the masked area filled; the same size as the picture, or the extend
// rectangle's size when the extender is used. Pixels outside the mask (beyond the feather)
// keep their values.
Result<Picture> inpaint_cv2(const Picture& picture, const cv::Mat& mask, const InpaintOptions& options);

// "expand" (dilate), "shrink" (erode) or "reverse" the 0/255 mask; kernel_size is the
// diameter of the elliptic structuring element.
Result<cv::Mat> adjust_mask(const cv::Mat& mask, const std::string& operate, int kernel_size);

}  // namespace quorvel::services::inpaint
