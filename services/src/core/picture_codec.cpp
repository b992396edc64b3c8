/*
 * Turns Base64 text into pixels, and pixels back into PNG or JPEG bytes. decode_picture runs the
 * whole way in: Base64 to bytes, inspect_picture for the format and declared size, then
 * decode_picture_bytes for the pixels. The last step checks no size limit itself, so it relies on
 * being given what inspect_picture returned.
 */
#include "core/picture_codec.hpp"

#include "core/png_chunks.hpp"

#include <sodium.h>

#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace quorvel::services {

namespace {

Error not_a_picture(std::string_view what, std::string_view why) {
  return {ErrorKind::InvalidValue, std::string(what) + " is not a picture (" + std::string(why) + ")"};
}

// The caller must have checked that the bytes exist. Bytes 0x01 0x90 give 400; without the
// unsigned cast, 0x90 could be sign-extended and spoil the higher bits.
int big_endian(const std::string& bytes, std::size_t at, int length) {
  int value = 0;
  for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the JPEG markers up to the first start-of-frame, which holds the size.
bool jpeg_size(const std::string& bytes, int& width, int& height) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return false;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone, with no length field to skip.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker, so a segment of length 16 moves the
    // position on by 18.
    const int length = big_endian(bytes, at + 2, 2);
    if (length < 2) return false;
    // C4, C8 and CC lie inside the range of frame markers but carry no picture size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The width ends at offset 8 from the marker, so nine bytes are needed where the loop
      // ensures four.
      if (at + 9 > bytes.size()) return false;
      height = big_endian(bytes, at + 5, 2);
      width = big_endian(bytes, at + 7, 2);
      return true;
    }
    at += 2 + static_cast<std::size_t>(length);
  }
  return false;
}

}  // namespace

Result<PictureBytes> inspect_picture(std::string bytes, std::string_view what, int max_side) {
  PictureBytes picture;
  static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
  // 24 bytes reach to the end of the height: signature 8, chunk length and type 8, width 4, height
  // 4.
  if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature) == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    picture.format = PictureFormat::Png;
    picture.width = big_endian(bytes, 16, 4);
    picture.height = big_endian(bytes, 20, 4);
    if (!png_chunks_fit(bytes)) return not_a_picture(what, "a PNG chunk runs past the end of the file");
  } else if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xD8) {
    picture.format = PictureFormat::Jpeg;
    if (!jpeg_size(bytes, picture.width, picture.height)) return not_a_picture(what, "a damaged JPEG header");
  } else {
    return not_a_picture(what, "neither PNG nor JPEG");
  }
  if (picture.width <= 0 || picture.height <= 0) return not_a_picture(what, "no pixels");
  if (picture.width > max_side || picture.height > max_side) {
    return Error{ErrorKind::InvalidValue, std::string(what) + " is " + std::to_string(picture.width) + "×" +
                                              std::to_string(picture.height) + ", larger than " +
                                              std::to_string(max_side) + " pixels a side"};
  }
  // Moved last, since the checks above still read the bytes.
  picture.bytes = std::move(bytes);
  return picture;
}

Result<cv::Mat> decode_picture_bytes(const PictureBytes& picture, std::string_view what) {
  // A one-row view of the bytes without a copy, so the picture must outlive it.
  const cv::Mat raw(1, static_cast<int>(picture.bytes.size()), CV_8UC1,
                    const_cast<char*>(picture.bytes.data()));
  cv::Mat image;
  try {
    image = cv::imdecode(raw, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    image.release();
  }
  // imdecode reports failure by an empty image or by an exception; both end here.
  if (image.empty()) return not_a_picture(what, "its pixels cannot be read");
  return image;
}

Result<cv::Mat> decode_picture(std::string_view base64, std::string_view what, int max_side) {
  auto bytes = decode_base64(base64, what);
  if (!bytes) return bytes.error();
  auto picture = inspect_picture(std::move(bytes.value()), what, max_side);
  if (!picture) return picture.error();
  return decode_picture_bytes(picture.value(), what);
}

std::string encode_png(const cv::Mat& image) {
  std::vector<unsigned char> out;
  cv::imencode(".png", image, out, {cv::IMWRITE_PNG_COMPRESSION, 6});
  return {out.begin(), out.end()};
}

std::string encode_jpeg(const cv::Mat& image, int quality) {
  std::vector<unsigned char> out;
  cv::imencode(".jpg", image, out, {cv::IMWRITE_JPEG_QUALITY, quality});
  return {out.begin(), out.end()};
}

const char* picture_extension(PictureFormat format) { return format == PictureFormat::Png ? ".png" : ".jpg"; }

}  // namespace quorvel::services
