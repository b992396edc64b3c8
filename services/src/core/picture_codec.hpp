// Pictures as they travel in painting requests: Base64 text (optionally a data URL) holding a
// PNG or JPEG. Decoding checks the declared size before any pixel is unpacked, so a tiny file
// that claims a huge picture is refused rather than allocated.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <string_view>

#include "core/base64.hpp"
#include "core/result.hpp"

namespace quorvel::services {

enum class PictureFormat { Png, Jpeg };

struct PictureBytes {
  std::string bytes;
  PictureFormat format = PictureFormat::Png;
  int width = 0;
  int height = 0;
};

// The format and size from the file header; an Error naming `what` when the bytes are no PNG
// or JPEG, or when a side is 0 or larger than `max_side`.
Result<PictureBytes> inspect_picture(std::string bytes, std::string_view what, int max_side);

// Base64 → checked bytes → pixels (8-bit BGR).
Result<cv::Mat> decode_picture(std::string_view base64, std::string_view what, int max_side);
Result<cv::Mat> decode_picture_bytes(const PictureBytes& picture, std::string_view what);

std::string encode_png(const cv::Mat& image);
std::string encode_jpeg(const cv::Mat& image, int quality = 90);

// ".png" or ".jpg".
const char* picture_extension(PictureFormat format);

}  // namespace quorvel::services
