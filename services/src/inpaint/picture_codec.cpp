/*
 * Recognises PNG, JPEG, WebP and BMP by their headers, decodes them with OpenCV and encodes
 * results as PNG. sniff_picture reads the size straight from the bytes, and decode_picture relies
 * on it to refuse oversized input before OpenCV allocates pixels. Decoded pictures are split into
 * an 8-bit BGR matrix and a separate alpha plane that stays empty when the source has none;
 * encode_picture joins them again. Masks take the same decoding path and are then reduced to 0 or
 * 255.
 */
#include "inpaint/picture_codec.hpp"

#include "core/png_chunks.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sodium.h>

#include <cstdint>
#include <vector>

namespace quorvel::services::inpaint {

namespace {

// Does no bounds check, so callers must know that b reaches at + bytes. The bytes 01 2C give 300;
// more than four would push the first ones out of the result.
std::uint32_t big_endian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Same precondition as big_endian, but the last byte is the most significant, so 2C 01 gives 300.
std::uint32_t little_endian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

Error not_a_picture(std::string_view what) {
  return {ErrorKind::InvalidValue, std::string(what) + " is not a PNG, JPEG, WebP or BMP picture"};
}

Result<PictureSize> sniff_jpeg(std::string_view b) {
  // Walk the segments up to the first start-of-frame marker, which holds the size.
  std::size_t at = 2;
  // The furthest read below is the byte at at + 8, which this bound keeps inside the view.
  while (at + 9 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return not_a_picture("the file");
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    // Extra 0xFF bytes may pad the space before a marker, so one is skipped and the pair is looked
    // at again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // C4, C8 and CC fall in the same range but do not start a frame: they are Huffman tables, a
    // reserved code and arithmetic coding settings.
    const bool start_of_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      // Marker, length and one precision byte take five bytes; the height then comes before the
      // width.
      return PictureSize{static_cast<int>(big_endian(b, at + 7, 2)), static_cast<int>(big_endian(b, at + 5, 2)),
                         "image/jpeg"};
    }
    // The stored length counts its own two bytes but not the marker, so a length of 16 moves on by
    // 18. Even a length of 0 advances by 2, so the loop ends.
    at += 2 + big_endian(b, at + 2, 2);
  }
  return not_a_picture("the file");
}

Result<PictureSize> sniff_webp(std::string_view b) {
  // The last field read below ends at byte 30, so this one test covers the three layouts.
  if (b.size() < 30) return not_a_picture("the file");
  const auto chunk = b.substr(12, 4);
  if (chunk == "VP8X") {
    // The extended header stores each side minus one in three bytes: 799 means 800.
    return PictureSize{static_cast<int>(little_endian(b, 24, 3) + 1), static_cast<int>(little_endian(b, 27, 3) + 1),
                       "image/webp"};
  }
  if (chunk == "VP8L") {
    // Lossless files pack both sides, minus one, into 14 bits each: width in the low bits, height
    // above it.
    const auto bits = little_endian(b, 21, 4);
    return PictureSize{static_cast<int>((bits & 0x3FFF) + 1), static_cast<int>(((bits >> 14) & 0x3FFF) + 1),
                       "image/webp"};
  }
  if (chunk == "VP8 ") {
    // Lossy files store the side itself in 14 bits; the two bits above are a scaling hint and are
    // masked off.
    return PictureSize{static_cast<int>(little_endian(b, 26, 2) & 0x3FFF),
                       static_cast<int>(little_endian(b, 28, 2) & 0x3FFF), "image/webp"};
  }
  return not_a_picture("the file");
}

}  // namespace

Result<PictureSize> sniff_picture(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
    return PictureSize{static_cast<int>(big_endian(b, 16, 4)), static_cast<int>(big_endian(b, 20, 4)), "image/png"};
  }
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
    return sniff_jpeg(b);
  }
  if (b.size() >= 16 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return sniff_webp(b);
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // Negative heights mean top-down rows; the most negative one has no positive twin.
    const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(little_endian(b, 22, 4)));
    // The height was widened to 64 bits first, so negating it cannot overflow: -600 gives 600
    // rows, and 2147483648 is then refused as too large for an int.
    const auto rows = height < 0 ? -height : height;
    if (rows > INT32_MAX) return not_a_picture("the file");
    return PictureSize{static_cast<int>(little_endian(b, 18, 4)), static_cast<int>(rows), "image/bmp"};
  }
  return not_a_picture("the file");
}

Result<Picture> decode_picture(std::string_view bytes, std::size_t max_pixels, std::string_view what) {
  auto size = sniff_picture(bytes);
  if (!size) return not_a_picture(what);
  const auto pixels = static_cast<std::size_t>(size.value().width) * static_cast<std::size_t>(size.value().height);
  // A PNG or BMP side of 2^31 or more turns negative in the int cast, which makes the product
  // above meaningless. This test must therefore come before the pixel limit.
  if (size.value().width <= 0 || size.value().height <= 0) return not_a_picture(what);
  if (pixels > max_pixels) {
    return Error{ErrorKind::PayloadTooLarge, std::string(what) + " has " + std::to_string(size.value().width) + "×" +
                                                 std::to_string(size.value().height) + " pixels, more than the " +
                                                 std::to_string(max_pixels) + " this service accepts"};
  }
  if (size.value().media_type == "image/png" && !png_chunks_fit(bytes)) {
    return Error{ErrorKind::InvalidValue, std::string(what) + " is damaged: a PNG chunk runs past the end of the file"};
  }
  // The matrix borrows the caller's bytes without copying. The cast is there because cv::Mat takes
  // a non-const pointer; imdecode just reads them.
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));
  // IMREAD_UNCHANGED keeps alpha and bit depth, and leaves out EXIF rotation, so rows and columns
  // match the sniffed size.
  cv::Mat decoded = cv::imdecode(raw, cv::IMREAD_UNCHANGED);
  if (decoded.empty()) return Error{ErrorKind::InvalidValue, std::string(what) + " cannot be decoded"};
  // Dividing by 257 maps the full ranges onto each other: 65535 becomes 255 and 32896 becomes 128.
  if (decoded.depth() != CV_8U) {
    // 16-bit PNGs come back as they are stored; the editor works in 8 bits per channel.
    decoded.convertTo(decoded, CV_8U, 1.0 / 257.0);
  }
  Picture picture;
  switch (decoded.channels()) {
    case 1: cv::cvtColor(decoded, picture.bgr, cv::COLOR_GRAY2BGR); break;
    case 3: picture.bgr = decoded; break;
    case 4:
      cv::cvtColor(decoded, picture.bgr, cv::COLOR_BGRA2BGR);
      cv::extractChannel(decoded, picture.alpha, 3);
      break;
    default: return Error{ErrorKind::InvalidValue, std::string(what) + " has an unsupported channel layout"};
  }
  return picture;
}

Result<cv::Mat> decode_mask(std::string_view bytes, cv::Size expected, std::size_t max_pixels) {
  auto picture = decode_picture(bytes, max_pixels, "the mask");
  if (!picture) return picture.error();
  const auto& p = picture.value();
  if (p.bgr.size() != expected) {
    return Error{ErrorKind::InvalidValue, "the mask is " + std::to_string(p.bgr.cols) + "×" + std::to_string(p.bgr.rows) +
                                              " but the picture is " + std::to_string(expected.width) + "×" +
                                              std::to_string(expected.height)};
  }
  cv::Mat mask;
  // With an alpha plane, a pixel is masked as soon as its alpha is above 0, whatever its colour.
  // Without one, brightness decides: grey 127 gives 0 and 128 gives 255.
  if (!p.alpha.empty()) {
    cv::threshold(p.alpha, mask, 0, 255, cv::THRESH_BINARY);
  } else {
    cv::Mat gray;
    cv::cvtColor(p.bgr, gray, cv::COLOR_BGR2GRAY);
    cv::threshold(gray, mask, 127, 255, cv::THRESH_BINARY);
  }
  return mask;
}

Result<std::string> bytes_of_data_url(std::string_view url, std::string_view what) {
  auto payload = url;
  // Text without the "data:" prefix is taken as bare Base64.
  if (url.rfind("data:", 0) == 0) {
    const auto comma = url.find(',');
    if (comma == std::string_view::npos || url.substr(0, comma).find(";base64") == std::string_view::npos) {
      return Error{ErrorKind::InvalidValue, std::string(what) + " must be a Base64 data URL"};
    }
    payload = url.substr(comma + 1);
  }
  // Four characters carry three bytes, and the extra 3 covers an incomplete last group: 10
  // characters get 9 bytes of room. The real length is set after decoding.
  std::string bytes(payload.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // Spaces and line breaks are skipped. With a null end pointer sodium also fails on leftover
  // characters, so text that is valid just at its start is refused.
  if (payload.empty() ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), payload.data(), payload.size(),
                        " \r\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return Error{ErrorKind::InvalidValue, std::string(what) + " is not valid Base64"};
  }
  bytes.resize(length);
  return bytes;
}

std::string encode_png(const cv::Mat& picture) {
  std::vector<unsigned char> out;
  // Level 1: these pictures go straight back to the editor, where encoding time is waiting time.
  cv::imencode(".png", picture, out, {cv::IMWRITE_PNG_COMPRESSION, 1});
  return {out.begin(), out.end()};
}

std::string encode_picture(const Picture& picture) {
  if (picture.alpha.empty()) return encode_png(picture.bgr);
  cv::Mat bgra;
  std::vector<cv::Mat> channels;
  cv::split(picture.bgr, channels);
  // Alpha must come last to give the BGRA order imencode expects, and needs the same size and
  // depth as the colour planes.
  channels.push_back(picture.alpha);
  cv::merge(channels, bgra);
  return encode_png(bgra);
}

cv::Mat mask_overlay(const cv::Mat& mask) {
  // "#ffcc00bb" in BGRA.
  cv::Mat overlay(mask.size(), CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // Pixels where the mask is nonzero get the colour; the others stay fully transparent.
  overlay.setTo(cv::Scalar(0x00, 0xcc, 0xff, 0xbb), mask);
  return overlay;
}

}  // namespace quorvel::services::inpaint
