// The inpainting listener over real sockets, with small generated pictures.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sodium.h>

#include <fstream>
#include <thread>

#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// Returns the encoded bytes as a string rather than a vector, because the callers put them into
// JSON, multipart items and files, which take strings here. PNG is lossless, so pixel comparisons
// after a round trip can demand exact equality.
std::string png_of(const cv::Mat& picture) {
  std::vector<unsigned char> out;
  cv::imencode(".png", picture, out);
  return {out.begin(), out.end()};
}

// Builds the form in which the JSON endpoints receive pictures. The bytes need not be a PNG: the
// bad-input test passes plain words through here to get valid Base64 around something that is no
// picture.
std::string data_url(const std::string& bytes) {
  // The libsodium length macro counts the terminating NUL as well, so this buffer is larger than
  // the text it will hold.
  std::string b64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops the trailing NUL that libsodium writes. Left in, it would become part of the data URL
  // and travel inside the JSON string.
  b64.resize(std::strlen(b64.c_str()));
  return "data:image/png;base64," + b64;
}

// Dereferences the result, so callers check it first or accept a crash when the request itself
// failed. IMREAD_UNCHANGED keeps an alpha channel, which the mask and cut-out tests read as
// channel 3; a picture sent without one comes back with three channels.
cv::Mat decoded(const httplib::Result& r) {
  const std::vector<unsigned char> bytes(r->body.begin(), r->body.end());
  return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

// A smooth gradient with a red square that the mask covers.
cv::Mat scene(int width, int height) {
  // Draws the gradient alone; tests that need a red square paint it over this picture. cv::Mat
  // takes rows before columns, hence height first.
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Channels are in BGR order: blue grows with x, green with y, and red stays at 128. The
      // integer division stays below 255, for example 899 * 255 / 900 = 254. The constant red of
      // 128 lets a test tell the filled background from a square whose red is 255.
      picture.at<cv::Vec3b>(y, x) = {static_cast<uchar>(x * 255 / width), static_cast<uchar>(y * 255 / height), 128};
    }
  }
  return picture;
}

// The mask as the editor sends it: transparent, with the mask colour where painted.
cv::Mat editor_mask(cv::Size size, const std::vector<cv::Rect>& painted) {
  // Four channels in BGRA order, so the painted colour below has blue 0, green 0xcc, red 0xff and
  // alpha 0xbb. Unpainted pixels have alpha 0. An empty list of rectangles gives a mask with
  // nothing painted, which some tests use on purpose.
  cv::Mat mask(size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // mask(r) is a view into the same pixels, not a copy, so setTo paints the mask itself. A
  // rectangle that reaches outside the picture makes OpenCV throw.
  for (const auto& r : painted) mask(r).setTo(cv::Scalar(0, 0xcc, 0xff, 0xbb));
  return mask;
}

// Counts the positions where the gray version of the difference is above zero, inside `where` or
// over the whole picture when `where` is empty. Both pictures must have the same size and three
// channels, or OpenCV throws; tests therefore assert the size of an answer first where it is in
// question.
int changed_pixels(const cv::Mat& a, const cv::Mat& b, const cv::Mat& where) {
  cv::Mat diff, any;
  cv::absdiff(a, b, diff);
  cv::cvtColor(diff, any, cv::COLOR_BGR2GRAY);
  // The comparison yields 255 or 0 per pixel, the same form as the region masks, so the bitwise
  // AND below keeps or clears whole pixels.
  any = any > 0;
  if (!where.empty()) any &= where;
  return cv::countNonZero(any);
}

// Groups the request helpers for the listener that services_ runs. Tests start from a valid body,
// overwrite a few keys, post it and compare the decoded answer with the picture they sent.
class InpaintTest : public ServicesTest {
protected:
  // Adds the common path prefix and serialises the body, so it can send nothing but well-formed
  // JSON. Tests for broken JSON, other content types or GET call the client directly.
  httplib::Result post(const std::string& path, const Json& body) {
    return services_.inpaint().Post("/api/v1" + path, body.dump(), "application/json");
  }

  // A complete request that the listener accepts, given a usable picture and mask. Cases change it
  // with update(), which replaces a value under the same key, so an override must repeat the
  // spelling used here, such as hd_trategy_resize_imit or use_croper; another spelling would add a
  // second key and leave the default in force.
  Json inpaint_body(const cv::Mat& picture, const cv::Mat& mask) {
    return Json{{"image", data_url(png_of(picture))}, {"mask", data_url(png_of(mask))},
                {"cv2_flag", "INPAINT_NS"},           {"cv2_radius", 5},
                {"hd_strategy", "Crop"},              {"hd_strategy_crop_triger_size", 640},
                {"hd_strategy_crop_margin", 128},     {"hd_trategy_resize_imit", 2048},
                {"sd_mask_blur", 0},                  {"use_croper", false},
                {"use_extender", false},              {"sd_seed", 42}};
  }

  // Expects {"errors": text} containing `needle` with the status.
  static void expect_errors(const httplib::Result& r, int status, const std::string& needle) {
    // A failed ASSERT leaves this helper, not the test that called it, so a test goes on with its
    // next check after a failure here.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << r->body;
    const auto body = json_of(r);
    ASSERT_TRUE(body.is_object() && body["errors"].is_string()) << r->body;
    EXPECT_NE(body["errors"].get<std::string>().find(needle), std::string::npos) << body["errors"];
  }
};

// Runs without an upstream, so the lists hold the listener's own plugins and its single model, and
// switching is disabled. The upstream test at the end of the file checks how the same fields
// change when one is configured.
TEST_F(InpaintTest, server_config_and_model_report_only_what_runs_here) {
  auto config = services_.inpaint().Get("/api/v1/server-config");
  ASSERT_TRUE(config);
  const auto c = json_of(config);
  EXPECT_EQ(c["plugins"], Json::parse(R"([{"name":"RemoveBG"},{"name":"RealESRGAN"},{"name":"InteractiveSeg"}])"));
  EXPECT_EQ(c["realesrganModels"], Json::array({"opencv-lanczos4-x2"}));
  EXPECT_EQ(c["modelInfos"].size(), 1u);
  EXPECT_TRUE(c["disableModelSwitch"].get<bool>());
  auto model = services_.inpaint().Get("/api/v1/model");
  ASSERT_TRUE(model);
  EXPECT_EQ(json_of(model)["name"], "cv2");
  EXPECT_EQ(json_of(model)["model_type"], "inpaint");
  // Asking for a model that is not here must fail with a text naming the one that runs, instead of
  // being accepted and ignored.
  expect_errors(post("/model", {{"name", "lama"}}), 404, "this service runs cv2");
}

TEST_F(InpaintTest, each_flag_fills_the_masked_area_and_keeps_every_other_pixel) {
  for (const char* flag : {"INPAINT_NS", "INPAINT_TELEA"}) {
    SCOPED_TRACE(flag);
    cv::Mat picture = scene(96, 64);
    // Covers x 40 to 51 and y 20 to 31, well inside the 96×64 picture, so there are gradient
    // pixels on all sides to fill from.
    const cv::Rect hole(40, 20, 12, 12);
    picture(hole).setTo(cv::Scalar(0, 0, 255));
    auto body = inpaint_body(picture, editor_mask(picture.size(), {hole}));
    body["cv2_flag"] = flag;
    auto r = post("/inpaint", body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    // The seed from inpaint_body comes back in a header, because the body of the answer is the
    // picture itself.
    EXPECT_EQ(r->get_header_value("X-Seed"), "42");
    const cv::Mat result = decoded(r);
    ASSERT_EQ(result.size(), picture.size());
    // Starts as the whole picture and loses the hole, so the count below covers exactly the pixels
    // that were not masked. It must be 0: the listener may not touch them even slightly.
    cv::Mat outside(picture.size(), CV_8UC1, cv::Scalar(255));
    outside(hole).setTo(0);
    EXPECT_EQ(changed_pixels(result, picture, outside), 0);
    // The red square is gone: its centre now takes the colours around it.
    const auto centre = result.at<cv::Vec3b>(26, 46);
    // Channel 2 is red. It was 255 in the square and is 128 in the gradient around it, so a value
    // under 200 shows that the fill came from the surroundings. Note that at() takes the row
    // first: row 26, column 46 lies in the hole.
    EXPECT_LT(centre[2], 200);
  }
}

// Sends one picture with two distant masked squares through different settings. Each case checks
// two things: nothing changes outside the permitted area, and something does change inside
// must_change. The second keeps an answer that merely returns the input from passing.
TEST_F(InpaintTest, strategies_cropper_and_feather_limit_where_pixels_change) {
  cv::Mat picture = scene(900, 700);
  const cv::Rect left(100, 100, 30, 30), right(700, 500, 30, 30);
  picture(left).setTo(cv::Scalar(0, 0, 255));
  picture(right).setTo(cv::Scalar(0, 0, 255));
  const auto mask = editor_mask(picture.size(), {left, right});
  struct Case {
    const char* name;
    Json extra;
    cv::Rect may_change;   // pixels outside it keep their values
    cv::Rect must_change;  // some pixel inside it changes
  };
  // The crop box in the third case spans x 600 to 899 and y 400 to 699, which holds the right
  // square and not the left, so the left must stay red although it is masked. The feather
  // rectangles grow each 30 px square by 6 px per side: 100 - 6 = 94 and 30 + 12 = 42. Joining two
  // cv::Rect values with | gives their bounding box, not the two areas.
  const std::vector<Case> cases{
      {"crop boxes", {{"hd_strategy", "Crop"}}, cv::Rect(0, 0, 900, 700), left},
      {"resize", {{"hd_strategy", "Resize"}, {"hd_trategy_resize_imit", 300}}, cv::Rect(0, 0, 900, 700), right},
      {"cropper holds the right area only",
       {{"use_croper", true}, {"croper_x", 600}, {"croper_y", 400}, {"croper_width", 300}, {"croper_height", 300}},
       right, right},
      {"feather of 6 px", {{"sd_mask_blur", 6}}, cv::Rect(94, 94, 42, 42) | cv::Rect(694, 494, 42, 42), left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = inpaint_body(picture, mask);
    body.update(c.extra);
    auto r = post("/inpaint", body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const cv::Mat result = decoded(r);
    // The permitted pixels are by default the two masked squares; intersecting them with
    // may_change below narrows them further. With the cropper only the right square is left.
    cv::Mat allowed(picture.size(), CV_8UC1, cv::Scalar(0));
    allowed(left).setTo(255);
    allowed(right).setTo(255);
    // Feathering softens the mask edge, so pixels just outside the painted squares may change too.
    // The two grown squares replace the default here, which also makes up for may_change being one
    // bounding box that includes the space between them.
    if (std::string(c.name).rfind("feather", 0) == 0) {
      allowed.setTo(0);
      allowed(cv::Rect(94, 94, 42, 42)).setTo(255);
      allowed(cv::Rect(694, 494, 42, 42)).setTo(255);
    }
    cv::Mat region(picture.size(), CV_8UC1, cv::Scalar(0));
    region(c.may_change).setTo(255);
    allowed &= region;
    // ~allowed flips 255 and 0, so the check covers every pixel that is not permitted. For the
    // resize case this means that working on a smaller copy must not blur the unmasked parts.
    EXPECT_EQ(changed_pixels(result, picture, ~allowed), 0);
    cv::Mat inside(picture.size(), CV_8UC1, cv::Scalar(0));
    inside(c.must_change).setTo(255);
    EXPECT_GT(changed_pixels(result, picture, inside), 0);
  }
}

// The mask is empty here, which the next test shows to be an error for a plain request; with the
// extender the added border is what has to be filled.
TEST_F(InpaintTest, extender_returns_the_larger_frame_with_the_new_area_filled) {
  const cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(50, 100, 200));
  auto body = inpaint_body(picture, editor_mask(picture.size(), {}));
  // The frame is given relative to the picture, so negative offsets add space on the left and top:
  // 16 px on the left and 8 on top. What remains goes to the other sides: 96 - 16 - 64 = 16 on the
  // right and 64 - 8 - 48 = 8 at the bottom.
  body.update(Json{{"use_extender", true}, {"extender_x", -16}, {"extender_y", -8}, {"extender_width", 96},
                   {"extender_height", 64}});
  auto r = post("/inpaint", body);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const cv::Mat result = decoded(r);
  ASSERT_EQ(result.size(), cv::Size(96, 64));
  // The original must sit unchanged at (16, 8) in the new frame.
  EXPECT_EQ(changed_pixels(result(cv::Rect(16, 8, 64, 48)), picture, {}), 0);
  const auto corner = result.at<cv::Vec3b>(0, 0);
  // The corner lies in the added border. The source has one flat colour, so a fill from it must
  // come close to blue 50 and red 200; the tolerance of 3 leaves room for rounding.
  EXPECT_NEAR(corner[0], 50, 3);
  EXPECT_NEAR(corner[2], 200, 3);
}

// Each case spoils one aspect of a valid body, so the status and text belong to that aspect. Input
// that is wrong gets 400, input that is too large gets 413.
TEST_F(InpaintTest, bad_pictures_and_values_answer_errors_with_a_clear_text) {
  const cv::Mat picture = scene(64, 48);
  const auto mask = editor_mask(picture.size(), {cv::Rect(10, 10, 5, 5)});
  struct Case {
    const char* name;
    Json change;
    int status;
    const char* text;
  };
  // The giant picture has 4000000 pixels and still travels with the 64×48 mask, so the expected
  // 413 also fixes an order: the size limit is reported ahead of the mismatch between the two. The
  // giant extension starts from a small picture and exceeds the limit only through the frame it
  // asks for, 5000×5000.
  const std::vector<Case> cases{
      {"not a picture", {{"image", data_url("hello, not a picture")}}, 400, "is not a PNG"},
      {"not Base64", {{"image", "data:image/png;base64,@@@"}}, 400, "not valid Base64"},
      {"mask of another size", {{"mask", data_url(png_of(editor_mask({32, 32}, {})))}}, 400, "the mask is 32×32"},
      {"empty mask", {{"mask", data_url(png_of(editor_mask(picture.size(), {})))}}, 400, "the mask is empty"},
      {"unknown flag", {{"cv2_flag", "INPAINT_MAGIC"}}, 400, "cv2_flag"},
      {"radius 0", {{"cv2_radius", 0}}, 400, "cv2_radius"},
      {"giant picture", {{"image", data_url(png_of(cv::Mat(2000, 2000, CV_8UC3, cv::Scalar::all(9))))}}, 413,
       "2000×2000 pixels, more than the 1000000"},
      {"giant extension",
       {{"use_extender", true}, {"extender_x", 0}, {"extender_y", 0}, {"extender_width", 5000}, {"extender_height", 5000}},
       413, "the extended picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = inpaint_body(picture, mask);
    body.update(c.change);
    expect_errors(post("/inpaint", body), c.status, c.text);
  }
  // Goes past post(), which would turn this text into a valid JSON string.
  expect_errors(services_.inpaint().Post("/api/v1/inpaint", "{not json", "application/json"), 400, "not valid JSON");
  expect_errors(services_.inpaint().Get("/api/v1/nowhere"), 404, "no such path");
}

// Separates the cost of the work from the size of the picture. 1000×1000 is exactly the 1000000
// pixels named in the size error above and not more, so a refusal here comes from the mask area
// and radius together, and is a 400 instead of a 413.
TEST_F(InpaintTest, work_beyond_the_limit_is_refused_before_it_starts_and_smaller_work_runs) {
  const cv::Mat picture = scene(1000, 1000);
  const auto whole = editor_mask(picture.size(), {cv::Rect(0, 0, 1000, 1000)});
  const auto square = editor_mask(picture.size(), {cv::Rect(300, 300, 400, 400)});
  // The mask is held by reference, which works because whole and square outlive the array. The
  // second case keeps the Crop strategy of inpaint_body, showing that cutting into boxes is no way
  // round the limit. In the last case the work is judged after resizing, so a full mask with
  // radius 20 is accepted.
  const struct {
    const char* what;
    const cv::Mat& mask;
    Json change;
    int status;
  } cases[] = {
      {"radius 100 over the whole picture", whole, {{"cv2_radius", 100}, {"hd_strategy", "Original"}}, 400},
      {"radius 100 over the whole picture, cut in boxes", whole, {{"cv2_radius", 100}}, 400},
      {"radius 5 over a square", square, {{"cv2_radius", 5}, {"hd_strategy", "Original"}}, 200},
      {"radius 20 over the whole picture made smaller first", whole,
       {{"cv2_radius", 20}, {"hd_strategy", "Resize"}, {"hd_trategy_resize_imit", 256}}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto body = inpaint_body(picture, c.mask);
    body.update(c.change);
    const auto answer = post("/inpaint", body);
    if (c.status == 200) {
      ASSERT_TRUE(answer);
      // A success carries PNG bytes, so the message on failure is cut to 200 characters.
      EXPECT_EQ(answer->status, 200) << answer->body.substr(0, 200);
    } else {
      expect_errors(answer, c.status, "more than the limit");
    }
  }
}

// One flat disc on a light, even background gives the plugins an unambiguous subject: it has
// radius 18 around (40, 40), so the points near the corner that are tested below are far outside
// it.
TEST_F(InpaintTest, plugins_cut_out_upscale_and_segment_from_clicks) {
  cv::Mat picture(80, 80, CV_8UC3, cv::Scalar(235, 235, 235));
  cv::circle(picture, {40, 40}, 18, cv::Scalar(30, 60, 200), cv::FILLED);
  const auto image = data_url(png_of(picture));

  auto removed = post("/run_plugin_gen_image", {{"name", "RemoveBG"}, {"image", image}, {"scale", 1}});
  ASSERT_TRUE(removed);
  ASSERT_EQ(removed->status, 200) << removed->body;
  const cv::Mat cut = decoded(removed);
  // The input had three channels; the fourth in the answer is the cut-out, opaque on the disc and
  // fully transparent on the background. Reading a Vec4b from a three-channel picture would be
  // invalid, hence the ASSERT.
  ASSERT_EQ(cut.channels(), 4);
  EXPECT_EQ(cut.at<cv::Vec4b>(40, 40)[3], 255);
  EXPECT_EQ(cut.at<cv::Vec4b>(5, 5)[3], 0);

  auto upscaled = post("/run_plugin_gen_image", {{"name", "RealESRGAN"}, {"image", image}, {"scale", 1}});
  ASSERT_TRUE(upscaled);
  // The sides double from 80 to 160 even though the request carries scale 1, in line with the x2
  // model that the configuration lists.
  EXPECT_EQ(decoded(upscaled).size(), cv::Size(160, 160));

  auto mask = post("/run_plugin_gen_mask", {{"name", "InteractiveSeg"}, {"image", image}, {"clicks", {{40, 40, 1, 0}}}});
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->status, 200) << mask->body;
  const cv::Mat m = decoded(mask);
  EXPECT_GT(m.at<cv::Vec4b>(40, 40)[3], 0);
  EXPECT_EQ(m.at<cv::Vec4b>(3, 3)[3], 0);
  // The same click with its third number 0 in place of 1. With no positive click there is nothing
  // to select, so the answer must be a valid mask with no opaque pixel rather than an error.
  auto only_negative =
      post("/run_plugin_gen_mask", {{"name", "InteractiveSeg"}, {"image", image}, {"clicks", {{40, 40, 0, 0}}}});
  ASSERT_TRUE(only_negative);
  cv::Mat alpha;
  cv::extractChannel(decoded(only_negative), alpha, 3);
  EXPECT_EQ(cv::countNonZero(alpha), 0);

  expect_errors(post("/run_plugin_gen_image", {{"name", "GFPGAN"}, {"image", image}}), 404, "not available");
}

// The square covers 20 to 39 in both directions, and each operation is judged by one point that
// must be painted and one that must not. Points are given as x, y.
TEST_F(InpaintTest, adjust_mask_expands_shrinks_and_reverses_a_known_square) {
  const auto mask = editor_mask({64, 64}, {cv::Rect(20, 20, 20, 20)});
  struct Case {
    const char* operate;
    cv::Point set;
    cv::Point unset;
  };
  // Expanding must reach x 18, which is 2 px outside the edge at 20, but not x 10. Shrinking must
  // clear x 21, which is 1 px inside, and keep the middle. Both agree with a centred kernel of 7
  // reaching 3 px to each side. Reversing swaps inside and outside.
  for (const auto& c : {Case{"expand", {18, 30}, {10, 30}}, Case{"shrink", {30, 30}, {21, 30}},
                        Case{"reverse", {5, 5}, {30, 30}}}) {
    SCOPED_TRACE(c.operate);
    auto r = post("/adjust_mask", {{"mask", data_url(png_of(mask))}, {"operate", c.operate}, {"kernel_size", 7}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const cv::Mat out = decoded(r);
    // Painted pixels must come back in the editor's full colour including alpha 0xbb, not as plain
    // white, since the editor uses the answer as its next mask.
    EXPECT_EQ(out.at<cv::Vec4b>(c.set), cv::Vec4b(0, 0xcc, 0xff, 0xbb));
    EXPECT_EQ(out.at<cv::Vec4b>(c.unset)[3], 0);
  }
  expect_errors(post("/adjust_mask", {{"mask", data_url(png_of(mask))}, {"operate", "twist"}, {"kernel_size", 7}}), 400,
                "operate must be");
}

// A PNG with a "parameters" text chunk as picture generators store it.
std::string png_with_text(const std::string& keyword, const std::string& text) {
  const auto png = png_of(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(1)));
  // Keyword and text are separated by a NUL byte. It is appended as a counted string because the
  // literal "\0" would end at once and add nothing.
  const std::string data = keyword + std::string(1, '\0') + text;
  std::string chunk;
  // The chunk length is big-endian and counts the data alone, without type and checksum. For
  // "prompt" and "lighthouse at dusk" it is 6 + 1 + 18 = 25, giving the bytes 0, 0, 0, 25.
  for (int shift : {24, 16, 8, 0}) chunk += static_cast<char>((data.size() >> shift) & 0xff);
  chunk += "tEXt" + data + std::string(4, '\0');  // the reader does not check the CRC
  // The first 33 bytes are the 8-byte signature and the IHDR chunk of 4 + 4 + 13 + 4 bytes. IHDR
  // must come first in a PNG, so the text chunk goes right behind it.
  return png.substr(0, 33) + chunk + png.substr(33);
}

TEST_F(InpaintTest, gen_info_reads_the_prompt_from_a_png_text_chunk) {
  struct Case {
    std::string file;
    Json expected;
  };
  // Under "parameters" the text is split: the prompt ends before the "Negative prompt:" line and
  // the settings from "Steps:" on are dropped. Under "prompt" the whole text is the prompt. A
  // picture with no text chunk is still a valid answer, not an error.
  const std::vector<Case> cases{
      {png_with_text("parameters", "a red fox in snow\nNegative prompt: blurry, lowres\nSteps: 20, Sampler: Euler"),
       {{"prompt", "a red fox in snow"}, {"negative_prompt", "blurry, lowres"}}},
      {png_with_text("prompt", "lighthouse at dusk"), {{"prompt", "lighthouse at dusk"}, {"negative_prompt", ""}}},
      {png_of(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(1))), {{"prompt", ""}, {"negative_prompt", ""}}},
  };
  for (const auto& c : cases) {
    const httplib::MultipartFormDataItems items{{"file", c.file, "fox.png", "image/png"}};
    auto r = services_.inpaint().Post("/api/v1/gen-info", items);
    ASSERT_TRUE(r);
    EXPECT_EQ(json_of(r), c.expected);
  }
  // The name and content type both claim PNG, so the refusal must come from looking at the bytes.
  const httplib::MultipartFormDataItems text{{"file", "just words", "notes.png", "image/png"}};
  expect_errors(services_.inpaint().Post("/api/v1/gen-info", text), 400, "not a PNG");
}

// Follows a picture through its whole stay: saved twice, listed, read back and reduced.
TEST_F(InpaintTest, saved_pictures_are_listed_served_and_thumbnailed_from_the_output_folder) {
  const auto png = png_of(scene(300, 200));
  const httplib::MultipartFormDataItems items{{"file", png, "photo.png", "image/png"}};
  auto first = services_.inpaint().Post("/api/v1/save_image", items);
  auto second = services_.inpaint().Post("/api/v1/save_image", items);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(json_of(first)["name"], "photo.png");
  // A name already taken gets a number before the extension, so the second upload does not
  // overwrite the first.
  EXPECT_EQ(json_of(second)["name"], "photo-2.png");

  auto list = services_.inpaint().Get("/api/v1/medias?tab=output");
  ASSERT_TRUE(list);
  const auto entries = json_of(list);
  ASSERT_EQ(entries.size(), 2u);
  // Both saved pictures are the same size, so these checks hold whichever of them is listed first.
  EXPECT_EQ(entries[0]["width"], 300);
  EXPECT_EQ(entries[0]["height"], 200);
  EXPECT_TRUE(entries[0]["mtime"].is_number());
  EXPECT_EQ(json_of(services_.inpaint().Get("/api/v1/medias?tab=input")), Json::array());

  // A picture copied in by hand under a name that is not UTF-8 is left out, not a failed list.
  std::ofstream(data_.path() / "inpaint" / "output" / "caf\xe9.png", std::ios::binary) << png;
  auto with_stray = services_.inpaint().Get("/api/v1/medias?tab=output");
  ASSERT_TRUE(with_stray);
  EXPECT_EQ(with_stray->status, 200) << with_stray->body;
  EXPECT_EQ(json_of(with_stray).size(), 2u);

  auto file = services_.inpaint().Get("/api/v1/media_file?tab=output&filename=photo.png");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, png);
  EXPECT_EQ(file->get_header_value("Content-Type"), "image/png");
  auto thumb = services_.inpaint().Get("/api/v1/media_thumbnail_file?tab=output&filename=photo-2.png&width=150&height=150");
  ASSERT_TRUE(thumb);
  // The requested 150×150 is a box to fit into, not an exact size: 300×200 is halved to 150×100
  // and keeps its proportions.
  EXPECT_EQ(decoded(thumb).size(), cv::Size(150, 100));
}

TEST_F(InpaintTest, names_that_leave_the_media_folders_are_refused_and_nothing_is_written_outside) {
  // Lies in the data folder, two levels above inpaint/input, which is exactly where the first
  // query of the list below would lead.
  std::ofstream(data_.path() / "secret.png") << png_of(scene(8, 8));
  // The name link.png is acceptable in itself; what is wrong is where it points. That is why its
  // case expects 403 while unacceptable names get 400. Creating the link needs inpaint/input to
  // exist already when the test starts.
  std::filesystem::create_symlink(data_.path() / "secret.png", data_.path() / "inpaint" / "input" / "link.png");
  struct Case {
    const char* query;
    int status;
  };
  for (const auto& c : {Case{"tab=input&filename=..%2F..%2Fsecret.png", 400}, Case{"tab=input&filename=..", 400},
                        Case{"tab=input&filename=a%2Fb.png", 400}, Case{"tab=input&filename=x%01y.png", 400},
                        Case{"tab=input&filename=.hidden.png", 400}, Case{"tab=..&filename=secret.png", 400},
                        Case{"tab=input&filename=link.png", 403}}) {
    SCOPED_TRACE(c.query);
    // Both endpoints that open a file by name must apply the same rules, so each query goes to
    // both.
    for (const char* path : {"/api/v1/media_file?", "/api/v1/media_thumbnail_file?"}) {
      auto r = services_.inpaint().Get(std::string(path) + c.query);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, c.status) << r->body;
      EXPECT_TRUE(json_of(r)["errors"].is_string());
    }
  }
  // The link must not appear in the listing either, so the folder counts as empty.
  EXPECT_EQ(json_of(services_.inpaint().Get("/api/v1/medias?tab=input")), Json::array());

  for (const char* name : {"../escape.png", "sub/escape.png", "new\nline.png"}) {
    const httplib::MultipartFormDataItems items{{"file", png_of(scene(8, 8)), name, "image/png"}};
    auto r = services_.inpaint().Post("/api/v1/save_image", items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << name;
  }
  // This is where "../escape.png" would land if it were joined to the output folder as it stands.
  // The check after it shows that the refused uploads also left nothing inside the folder, such as
  // a partly written file.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "inpaint" / "escape.png"));
  EXPECT_TRUE(std::filesystem::is_empty(data_.path() / "inpaint" / "output"));
}

// A stand-in for a real inpainting server: one diffusion model, one plugin of its own, and an
// "/inpaint" that answers at once or never (for the stall case).
class FakeUpstream {
public:
  // Registers the handlers, binds, and only then starts the thread. The port is known once the
  // constructor returns, so url() can be called straight away. The lambdas capture this, so the
  // object must stay where it was built.
  explicit FakeUpstream(int stall_ms) {
    server_.Get("/api/v1/server-config", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"plugins":[{"name":"GFPGAN"},{"name":"RemoveBG"}],"modelInfos":[{"name":"sd-inpaint","model_type":"diffusers_sd"}],"samplers":["Euler a"]})",
                      "application/json");
    });
    server_.Post("/api/v1/model", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\"sd-inpaint\"", "application/json");
    });
    server_.Get("/api/v1/model", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"name":"sd-inpaint","model_type":"diffusers_sd","need_prompt":true})", "application/json");
    });
    // Records the body before sleeping. With a stall it does answer in the end, but by then the
    // caller's time limit has passed.
    server_.Post("/api/v1/inpaint", [this, stall_ms](const httplib::Request& req, httplib::Response& res) {
      received_ = req.body;
      std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms));
      res.set_header("X-Seed", "777");
      res.set_content("PNG-FROM-UPSTREAM", "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeUpstream() {
    // stop() makes the listening loop return, so the join can finish. Destroying the thread
    // without joining it would terminate the program.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Written on a server thread and read by the test after the answer has arrived, when the handler
  // is done with it.
  std::string received_;

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(InpaintUpstreamTest, other_models_are_listed_switched_to_and_relayed_and_a_stall_becomes_an_error) {
  // 2500 ms lies well beyond the limit of 1 s set below, so the second round must run into it,
  // while the first answers at once. Everything before the inpaint call behaves the same in both
  // rounds.
  for (const int stall_ms : {0, 2500}) {
    SCOPED_TRACE(stall_ms);
    // Declared before the services that use it, so it is destroyed after them and is still there
    // while they shut down.
    FakeUpstream upstream(stall_ms);
    TempDir data;
    auto settings = test_settings(data.path());
    settings.inpaint_upstream_url = upstream.url();
    settings.inpaint_upstream_timeout = std::chrono::seconds(1);
    TestServices services(settings);
    auto client = services.inpaint();

    const auto config = json_of(client.Get("/api/v1/server-config"));
    EXPECT_EQ(config["plugins"].size(), 4u);  // three of ours and GFPGAN; RemoveBG stays ours
    // The upstream's model comes after the built-in one at index 0. Having a second model is also
    // what turns disableModelSwitch off below.
    EXPECT_EQ(config["modelInfos"][1]["name"], "sd-inpaint");
    EXPECT_EQ(config["samplers"], Json::array({"Euler a"}));
    EXPECT_FALSE(config["disableModelSwitch"].get<bool>());

    // Must come before the inpaint call: the selected model decides whether a request is handled
    // here or passed on.
    ASSERT_EQ(client.Post("/api/v1/model", R"({"name":"sd-inpaint"})", "application/json")->status, 200);
    EXPECT_EQ(json_of(client.Get("/api/v1/model"))["name"], "sd-inpaint");
    // "x" and "y" are no pictures, so the built-in inpainting would refuse them. A 200 therefore
    // shows that the body was passed on without being decoded here.
    auto r = client.Post("/api/v1/inpaint", R"({"image":"x","mask":"y","prompt":"a boat"})", "application/json");
    ASSERT_TRUE(r);
    if (stall_ms == 0) {
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(r->body, "PNG-FROM-UPSTREAM");
      EXPECT_EQ(r->get_header_value("X-Seed"), "777");
      EXPECT_NE(upstream.received_.find("a boat"), std::string::npos);
    } else {
      // The upstream's silence is reported as a 502 in the same {"errors": text} form as the
      // listener's own errors, so a client needs one way of reading failures.
      EXPECT_EQ(r->status, 502);
      EXPECT_NE(json_of(r)["errors"].get<std::string>().find("did not answer within 1 s"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quorvel::services::testing
