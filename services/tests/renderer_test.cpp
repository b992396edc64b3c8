// The offline painter and the picture codec: exact sizes, repeatable pictures, a visibly
// different finish for every style preset, the resampling filters by name, and pictures that
// are not what they claim.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/picture_codec.hpp"
#include "painting/renderer.hpp"

namespace quorvel::services {
namespace {

// Judges painted pictures by numbers instead of stored reference images: size, type and the
// average distance between two pictures. That distance is the mean absolute difference over the
// three colour channels on the 0 to 255 scale, so 0 means equal pixels; both pictures must have
// the same size and type. The painting tests start from one request with a fixed seed, so a
// difference comes from the style, prompt or size they change. The codec tests encode small
// pictures in memory and decode them again, whole or damaged.
double mean_difference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat diff;
  cv::absdiff(a, b, diff);
  const auto m = cv::mean(diff);
  return (m[0] + m[1] + m[2]) / 3;
}

RenderRequest request(std::string style, std::string prompt = "misty mountains over a lake at sunset") {
  RenderRequest r;
  r.prompt = std::move(prompt);
  r.seed = 1234;
  r.style = std::move(style);
  r.width = 160;
  r.height = 112;
  return r;
}

TEST(RendererTest, paints_exactly_the_asked_size_for_every_preset_and_odd_sizes) {
  for (const auto& style : style_preset_ids()) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{64, 64}, {131, 67}, {72, 200}}) {
      auto r = request(style);
      r.width = width;
      r.height = height;
      const auto picture = render_picture(r);
      EXPECT_EQ(picture.cols, width) << style;
      EXPECT_EQ(picture.rows, height) << style;
      EXPECT_EQ(picture.type(), CV_8UC3) << style;
    }
  }
}

TEST(RendererTest, every_style_preset_looks_different_from_every_other_and_from_none) {
  const auto& ids = style_preset_ids();
  ASSERT_EQ(ids.size(), 16u);
  std::vector<cv::Mat> pictures;
  for (const auto& style : ids) pictures.push_back(render_picture(request(style)));
  // The empty style goes last, at index 16, so 17 pictures make 136 pairs.
  pictures.push_back(render_picture(request("")));
  for (std::size_t a = 0; a < pictures.size(); ++a) {
    for (std::size_t b = a + 1; b < pictures.size(); ++b) {
      const auto name = [&](std::size_t i) { return i < ids.size() ? ids[i] : std::string("(none)"); };
      EXPECT_GT(mean_difference(pictures[a], pictures[b]), 4.0) << name(a) << " vs " << name(b);
    }
  }
}

TEST(RendererTest, the_same_request_gives_the_same_pixels_and_the_scene_follows_the_prompt) {
  for (const auto& style : {"photographic", "analog-film", "origami"}) {  // the ones with grain or jitter
    EXPECT_EQ(mean_difference(render_picture(request(style)), render_picture(request(style))), 0.0) << style;
  }
  // A night sky is darker than a noon sky; a still life is not a landscape.
  const auto night = render_picture(request("", "a quiet lake at night under the stars"));
  const auto noon = render_picture(request("", "a quiet lake at noon"));
  // Channel 1 is green in OpenCV's BGR order; night has to be darker by more than 20 levels.
  EXPECT_LT(cv::mean(night)[1] + 20, cv::mean(noon)[1]);
  EXPECT_GT(mean_difference(render_picture(request("", "bowl of ramen, food photography")), noon), 10.0);
}

TEST(RendererTest, the_blend_keeps_the_initial_picture_at_zero_and_the_painting_at_one) {
  const auto painted = render_picture(request("enhance"));
  // This is 50 wide and 30 high against a 160 by 112 painting, so the blend must also bring the
  // initial picture to the painting's size.
  const cv::Mat blue(30, 50, CV_8UC3, cv::Scalar(255, 0, 0));
  // Half a level is allowed for rounding at 0, whereas at 1 the painting must come back unchanged.
  EXPECT_LT(mean_difference(blend_with_initial(painted, blue, 0.0), cv::Mat(painted.size(), CV_8UC3, cv::Scalar(255, 0, 0))),
            0.5);
  EXPECT_EQ(mean_difference(blend_with_initial(painted, blue, 1.0), painted), 0.0);
  EXPECT_EQ(blend_with_initial(painted, blue, 0.5).size(), painted.size());
}

TEST(RendererTest, resamplers_are_named_for_the_filter_they_really_use) {
  struct Case {
    const char* asked;
    const char* used;
    int interpolation;
  };
  // "None" and "ESRGAN_4x" are answered with Lanczos, and the returned name must admit the
  // substitution.
  for (const auto& c : {Case{"Nearest", "Nearest", cv::INTER_NEAREST}, Case{"Lanczos", "Lanczos", cv::INTER_LANCZOS4},
                        Case{"None", "Lanczos", cv::INTER_LANCZOS4}, Case{"ESRGAN_4x", "Lanczos", cv::INTER_LANCZOS4},
                        Case{"Bicubic", "Bicubic", cv::INTER_CUBIC}}) {
    const auto resampler = resampler_for(c.asked);
    EXPECT_EQ(resampler.name, c.used) << c.asked;
    EXPECT_EQ(resampler.interpolation, c.interpolation) << c.asked;
  }
  // Nearest keeps hard edges; Lanczos makes new in-between values.
  cv::Mat checker(4, 4, CV_8UC3, cv::Scalar(0, 0, 0));
  checker(cv::Rect(0, 0, 2, 4)).setTo(cv::Scalar(255, 255, 255));
  std::vector<uchar> values;
  cv::Mat nearest = resample(checker, 16, 16, resampler_for("Nearest"));
  // One channel and one row flatten the picture to 16 * 16 * 3 = 768 bytes, so each channel value
  // can be checked alone.
  nearest.reshape(1, 1).copyTo(values);
  EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](uchar v) { return v == 0 || v == 255; }));
  cv::Mat smooth = resample(checker, 16, 16, resampler_for("Lanczos"));
  smooth.reshape(1, 1).copyTo(values);
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](uchar v) { return v > 20 && v < 235; }));
}

TEST(PictureCodecTest, base64_pictures_round_trip_with_or_without_a_data_url_prefix_or_padding) {
  // Mat takes rows first: this picture is 7 wide and 9 high, unequal so that swapped dimensions
  // would show below.
  const cv::Mat picture(9, 7, CV_8UC3, cv::Scalar(10, 200, 30));
  const auto text = encode_base64(encode_png(picture));
  // The third form ends at the first "=". Without padding, find gives npos and substr then keeps
  // the whole text.
  for (const auto& form : {text, "data:image/png;base64," + text, text.substr(0, text.find('='))}) {
    auto decoded = decode_picture(form, "picture", 100);
    ASSERT_TRUE(decoded) << error_text(decoded.error());
    EXPECT_EQ(mean_difference(decoded.value(), picture), 0.0);
  }
  // JPEG is lossy, so only the format and size are compared, not the pixels.
  auto jpeg = inspect_picture(encode_jpeg(picture), "picture", 100);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg.value().format, PictureFormat::Jpeg);
  EXPECT_EQ(jpeg.value().width, 7);
  EXPECT_EQ(jpeg.value().height, 9);
}

TEST(PictureCodecTest, text_damaged_files_and_oversized_claims_are_not_pictures) {
  const auto png = encode_png(cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 0)));
  // The first half keeps the PNG signature, so the data is recognised as PNG and fails only when
  // it is decoded.
  auto truncated = png.substr(0, png.size() / 2);
  auto huge = png;
  // This byte lies in the big-endian width field, bytes 16 to 19 of a PNG, so the width 8 becomes
  // 0x7F08, or 32520, against a limit of 4096.
  huge[18] = 0x7F;  // height beyond any bound
  struct Case {
    const char* name;
    std::string base64;
    const char* says;
  };
  for (const auto& c : {Case{"text", encode_base64("hello, world"), "neither PNG nor JPEG"},
                        Case{"not base64", "@@@@", "not valid Base64"},
                        Case{"empty", "", "empty"},
                        Case{"truncated", encode_base64(truncated), "cannot be read"},
                        Case{"huge", encode_base64(huge), "larger than"}}) {
    const auto decoded = decode_picture(c.base64, "init_images[0]", 4096);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error().kind, ErrorKind::InvalidValue) << c.name;
    EXPECT_NE(decoded.error().detail.find(c.says), std::string::npos) << c.name << ": " << decoded.error().detail;
    // rfind at 0 requires the message to begin with the field name that was passed in.
    EXPECT_EQ(decoded.error().detail.rfind("init_images[0]", 0), 0u) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::services
