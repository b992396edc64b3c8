// Pictures in and out of the inpainting service: size sniffing before any decoding (so a giant
// picture is refused without allocating it), decoding with the pixel cap, masks, data URLs and
// PNG encoding.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services::inpaint {

struct PictureSize {
  int width = 0;
  int height = 0;
  std::string media_type;  // "image/png", "image/jpeg", "image/webp" or "image/bmp"
};

// Width, height and type read from the file header alone; an Error when the bytes are not a
// PNG, JPEG, WebP or BMP picture.
Result<PictureSize> sniff_picture(std::string_view bytes);

// A decoded picture: colour in BGR and, when the file had one, its alpha channel.
struct Picture {
  cv::Mat bgr;    // CV_8UC3
  cv::Mat alpha;  // CV_8UC1 or empty
};

// Decodes a picture of at most `max_pixels` pixels; `what` names it in error texts.
Result<Picture> decode_picture(std::string_view bytes, std::size_t max_pixels, std::string_view what = "picture");

// A mask as 0/255 of the given size: painted where the file's alpha is above 0, or, for a
// picture without alpha, where it is brighter than mid grey.
Result<cv::Mat> decode_mask(std::string_view bytes, cv::Size expected, std::size_t max_pixels);

// The bytes of a "data:<type>;base64,<payload>" URL (a bare Base64 text is accepted too).
Result<std::string> bytes_of_data_url(std::string_view url, std::string_view what);

// PNG bytes of a 1, 3 or 4 channel 8-bit picture.
std::string encode_png(const cv::Mat& picture);

// PNG bytes of the picture with its alpha channel attached (when it has one).
std::string encode_picture(const Picture& picture);

// The mask as the editor draws it: the mask colour where painted, transparent elsewhere.
cv::Mat mask_overlay(const cv::Mat& mask);

}  // namespace quorvel::services::inpaint
