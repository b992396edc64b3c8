// The painting proxy below "/public/chat" and the prediction server: the offline painter, the
// history kept in SQLite and the object store, deletion by owner, bad input, and forwarding
// to a (fake, in-test) Stable Diffusion web UI that answers well, stalls or answers garbage.
#include <opencv2/imgcodecs.hpp>

#include <mutex>
#include <thread>

#include "core/picture_codec.hpp"
#include "painting/renderer.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

const std::string kApi = "/public/chat/sdapi/v1";
const std::string kHistory = "/public/chat/getHistoryImages";
const std::string kDelete = "/public/chat/deleteImages";

// Builds a full request in the field names of the chat client. Tests copy it and change single
// fields, so a refusal or a different picture can be traced to that field.
Json generation(const std::string& prompt, std::int64_t seed, int batch = 1, int width = 96, int height = 64) {
  return {{"seed", seed},         {"cfgScale", 7},       {"model", ""},           {"style", "anime"},
          {"width", width},       {"height", height},    {"sampler_name", ""},    {"sampler_index", ""},
          {"prompt", prompt},     {"negative_prompt", "blurry"}, {"tags", {"夕阳", "海洋"}},
          {"steps", 20},          {"batch_size", batch}, {"save_images", true}};
}

// A picture that cannot be decoded comes back as an empty matrix, which callers notice by its
// missing size.
cv::Mat pixels(const Json& base64) {
  auto image = decode_picture(base64.get<std::string>(), "answer", 8192);
  return image ? image.value() : cv::Mat();
}

// OpenCV takes rows before columns, hence height first. Colours are in blue, green, red order, so
// {0, 0, 255} is red.
cv::Mat solid_picture(int width, int height, cv::Scalar colour) { return cv::Mat(height, width, CV_8UC3, colour); }

std::string base64_png(const cv::Mat& image) { return encode_base64(encode_png(image)); }

// Gives the mean difference per channel in levels of 0 to 255, where 0 means identical pixels. Red
// against black gives 255 / 3 = 85. Both pictures must have the same size, or OpenCV throws.
double mean_difference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat diff;
  cv::absdiff(a, b, diff);
  const auto m = cv::mean(diff);
  return (m[0] + m[1] + m[2]) / 3;
}

class PaintingTest : public ServicesTest {
protected:
  // Sends a body and returns the parsed answer after checking its status. An empty token makes the
  // caller anonymous.
  Json post(const std::string& path, const Json& body, int status = 200, const std::string& token = "") {
    auto answer = services_.request("POST", path, body.dump(), token);
    EXPECT_TRUE(answer) << path;
    // Without an answer there is nothing to dereference, so the failure is recorded above and a
    // null JSON value is returned.
    if (!answer) return {};
    // The body is cut to 300 characters because an answer may hold whole pictures in Base64.
    EXPECT_EQ(answer->status, status) << path << ": " << answer->body.substr(0, 300);
    return json_of(answer);
  }
  Json history(int limit = 20, int page = 0, const std::string& token = "") {
    return post(kHistory, {{"limit", limit}, {"pageNum", page}}, 200, token);
  }
  // Adds up the pictures over the groups of the first page, so it is exact for up to 100 groups.
  // One request makes one group, whatever its batch size.
  std::size_t pictures_in_history(const std::string& token = "") {
    std::size_t count = 0;
    for (const auto& group : history(100, 0, token)) count += group["images"].size();
    return count;
  }
};

TEST_F(PaintingTest, text_to_image_paints_the_asked_number_of_pictures_at_the_asked_size) {
  const auto answer = post(kApi + "/txt2img", generation("a lighthouse at sunset", 42, 3, 96, 64));
  ASSERT_EQ(answer["images"].size(), 3u);
  ASSERT_EQ(answer["ids"].size(), 3u);
  for (const auto& image : answer["images"]) {
    const auto picture = pixels(image);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.cols, 96);
    EXPECT_EQ(picture.rows, 64);
  }
  // The info field is a string that itself holds JSON, so it has to be parsed a second time.
  const auto info = Json::parse(answer["info"].get<std::string>());
  // Each picture of a batch gets the next seed, counting up from the one asked for.
  EXPECT_EQ(info["all_seeds"], Json({42, 43, 44}));
  EXPECT_NE(info["painter"].get<std::string>().find("no diffusion model"), std::string::npos);
}

TEST_F(PaintingTest, the_same_request_paints_the_same_picture_and_any_changed_field_another) {
  const auto base = generation("vibrant flower field under a blue sky", 7);
  const auto first = pixels(post(kApi + "/txt2img", base)["images"][0]);
  // Two equal requests must agree in every pixel, so the painter may draw its randomness from
  // nothing but the request. The blending test below relies on this too.
  EXPECT_EQ(mean_difference(first, pixels(post(kApi + "/txt2img", base)["images"][0])), 0.0);
  struct Change {
    const char* field;
    Json value;
  };
  for (const auto& change : {Change{"seed", 8}, Change{"prompt", "a dragon over a fiery landscape"},
                             Change{"negative_prompt", "clouds"}, Change{"style", "pixel-art"}}) {
    // Each round starts from the unchanged request, so exactly one field differs from the first
    // picture.
    auto body = base;
    body[change.field] = change.value;
    EXPECT_GT(mean_difference(first, pixels(post(kApi + "/txt2img", body)["images"][0])), 1.0) << change.field;
  }
}

TEST_F(PaintingTest, a_seed_of_minus_one_is_replaced_by_a_random_seed_that_the_history_records) {
  const auto answer = post(kApi + "/txt2img", generation("snowy mountains", -1));
  const auto seed = Json::parse(answer["info"].get<std::string>())["seed"].get<std::int64_t>();
  EXPECT_GE(seed, 0);
  // The history must hold the seed that was really used, not the -1 that was sent, or the picture
  // could not be painted again.
  EXPECT_EQ(history()[0]["images"][0]["seed"], seed);
}

TEST_F(PaintingTest, history_lists_groups_newest_first_by_page_with_each_pictures_settings) {
  const auto older = post(kApi + "/txt2img", generation("older", 1, 2));
  const auto newer = post(kApi + "/txt2img", generation("newer", 2, 1, 128, 64));
  // Pages count groups, not pictures: with a limit of 1, page 0 is the newer request and page 1
  // the older one with both its pictures.
  const auto first_page = history(1, 0);
  ASSERT_EQ(first_page.size(), 1u);
  const auto& image = first_page[0]["images"][0];
  EXPECT_EQ(image["id"], newer["ids"][0]);
  EXPECT_EQ(image["prompt"], "newer");
  EXPECT_EQ(image["tags"], Json({"夕阳", "海洋"}));
  EXPECT_EQ(image["cfgScale"], 7);
  EXPECT_EQ(image["steps"], 20);
  EXPECT_EQ(image["seed"], 2);
  // The request left the model empty, and the history records the title of the painter that did
  // the work.
  EXPECT_EQ(image["model"], kOfflineModelTitle);
  EXPECT_EQ(image["width"], 128);
  EXPECT_EQ(image["height"], 64);
  EXPECT_TRUE(image["createdAt"].is_string());
  const auto second_page = history(1, 1);
  ASSERT_EQ(second_page.size(), 1u);
  EXPECT_EQ(second_page[0]["images"].size(), 2u);
  EXPECT_EQ(second_page[0]["images"][1]["id"], older["ids"][1]);
  // The older request started at seed 1, so its second picture has 1 + 1 = 2.
  EXPECT_EQ(second_page[0]["images"][1]["seed"], 2);
  // A page past the last group and a limit of 0 both give an empty list, not an error.
  EXPECT_TRUE(history(1, 2).empty());
  EXPECT_TRUE(history(0, 0).empty());

  // The picture's bytes are in the object store under its path.
  auto bytes = services_.object_store().Get("/" + image["path"].get<std::string>());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->get_header_value("Content-Type"), "image/png");
  // Encoding the stored bytes again must give the very text of the answer, so the stored file is
  // the picture that was sent, byte for byte.
  EXPECT_EQ(encode_base64(bytes->body), newer["images"][0]);
}

TEST_F(PaintingTest, history_survives_a_restart) {
  const auto made = post(kApi + "/txt2img", generation("kept", 3));
  // The rows and the picture files must both outlast the restart, so the test reads one of each.
  services_.restart();
  const auto groups = history();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["images"][0]["id"], made["ids"][0]);
  EXPECT_EQ(services_.object_store().Get("/" + groups[0]["images"][0]["path"].get<std::string>())->status, 200);
}

TEST_F(PaintingTest, deleting_removes_rows_and_files_and_a_group_with_its_last_picture) {
  const auto made = post(kApi + "/txt2img", generation("to delete", 4, 2));
  // The paths are read before the deletion, since the history no longer lists a picture once it is
  // gone.
  const auto paths = history()[0]["images"];
  // An unknown id is passed over without failing the request, and the count covers only what was
  // really deleted.
  EXPECT_EQ(post(kDelete, Json::array({made["ids"][0], "unknown-id"}))["deleted"], 1);
  EXPECT_EQ(services_.object_store().Get("/" + paths[0]["path"].get<std::string>())->status, 404);
  EXPECT_EQ(services_.object_store().Get("/" + paths[1]["path"].get<std::string>())->status, 200);
  ASSERT_EQ(history()[0]["images"].size(), 1u);
  EXPECT_EQ(post(kDelete, Json::array({made["ids"][1]}))["deleted"], 1);
  // A group that has lost its last picture disappears from the list and does not stay behind as an
  // empty one.
  EXPECT_TRUE(history().empty());
}

TEST_F(PaintingTest, a_signed_in_caller_sees_and_deletes_only_its_own_pictures) {
  const auto token = services_.sign_up("painter");
  const auto anonymous = post(kApi + "/txt2img", generation("anyone", 5));
  const auto own = post(kApi + "/txt2img", generation("mine", 6), 200, token);
  ASSERT_EQ(history(20, 0, token).size(), 1u);
  EXPECT_EQ(history(20, 0, token)[0]["images"][0]["id"], own["ids"][0]);
  // A picture of someone else is treated like an unknown id: the request succeeds and deletes
  // nothing.
  EXPECT_EQ(post(kDelete, Json::array({anonymous["ids"][0]}), 200, token)["deleted"], 0);
  // The rule holds the other way round as well, as a caller without a token cannot delete a
  // signed-in user's picture.
  EXPECT_EQ(post(kDelete, Json::array({own["ids"][0]}))["deleted"], 0);
  EXPECT_EQ(pictures_in_history(), 1u);
  EXPECT_EQ(pictures_in_history(token), 1u);
  // A bad token is refused outright and does not fall back to the anonymous history.
  expect_error(services_.request("POST", kHistory, "{}", "bad.token"), 401);
}

TEST_F(PaintingTest, image_to_image_blends_the_initial_picture_by_the_denoising_strength) {
  // The initial picture is half the requested size in each direction, so it has to be scaled to 96
  // by 64 before blending.
  const cv::Mat red = solid_picture(48, 32, {0, 0, 255});
  auto body = generation("a castle on a hill", 9);
  // Painting the same request without an initial picture gives the reference that the strengths
  // below are measured against.
  const auto painted = pixels(post(kApi + "/txt2img", body)["images"][0]);
  body["init_images"] = {base64_png(red)};
  body["denoising_strength"] = 0.0;
  const auto kept = pixels(post(kApi + "/img2img", body)["images"][0]);
  // At strength 0 nothing of the painting may show. The small tolerance leaves room for scaling
  // and rounding.
  EXPECT_LT(mean_difference(kept, solid_picture(96, 64, {0, 0, 255})), 1.0);
  body["denoising_strength"] = 1.0;
  // At strength 1 the initial picture has no influence, so the result must equal the painting
  // exactly.
  EXPECT_EQ(mean_difference(pixels(post(kApi + "/img2img", body)["images"][0]), painted), 0.0);
  body["denoising_strength"] = 0.35;
  const auto mixed = pixels(post(kApi + "/img2img", body)["images"][0]);
  cv::Mat expected;
  // The strength is the painting's share: at 0.35 a pixel is 0.65 of the initial picture plus 0.35
  // of the painting, so red at 255 contributes about 166.
  cv::addWeighted(solid_picture(96, 64, {0, 0, 255}), 0.65, painted, 0.35, 0, expected);
  EXPECT_LT(mean_difference(mixed, expected), 1.0);
}

TEST_F(PaintingTest, upscaling_resamples_to_the_target_size_and_names_the_filter_it_used) {
  const cv::Mat picture = solid_picture(40, 30, {20, 120, 200});
  // Each pair is the filter asked for and the one reported. A filter that the offline painter
  // lacks falls back to Lanczos, and the answer must name that one, not the one asked for.
  for (const auto& [asked, used] : std::vector<std::pair<std::string, std::string>>{
           {"None", "Lanczos"}, {"Nearest", "Nearest"}, {"ESRGAN_4x", "Lanczos"}}) {
    SCOPED_TRACE(asked);
    const auto answer = post(kApi + "/extra-single-image", {{"seed", -1},
                                                              {"cfgScale", 7},
                                                              {"upscaling_resize_w", 80},
                                                              {"upscaling_resize_h", 60},
                                                              {"upscaler_1", asked},
                                                              {"image", base64_png(picture)}});
    const auto upscaled = pixels(answer["image"]);
    EXPECT_EQ(upscaled.cols, 80);
    EXPECT_EQ(upscaled.rows, 60);
    EXPECT_EQ(answer["upscaler"], used);
    EXPECT_NE(answer["html_info"].get<std::string>().find(used), std::string::npos);
  }
  // Upscaled pictures enter the history too, and the width recorded is the new one, 80, not the 40
  // of the input.
  EXPECT_EQ(history()[0]["images"][0]["width"], 80);
}

TEST_F(PaintingTest, bad_input_is_refused_with_a_json_error_and_nothing_is_stored) {
  struct Case {
    const char* name;
    std::string path;
    Json body;
  };
  // The body is taken by value, so the shared base stays as it is. Calls can be nested to change
  // two fields, as the area case does.
  auto with = [](Json body, const char* field, Json value) {
    body[field] = std::move(value);
    return body;
  };
  const auto base = generation("x", 1);
  // Each case is meant to have a single fault. The strength case therefore carries a real picture,
  // as a missing one would be refused for itself.
  const std::vector<Case> cases{
      {"side too long", kApi + "/txt2img", with(base, "width", 2112)},
      {"side too short", kApi + "/txt2img", with(base, "height", 0)},
      {"area too large", kApi + "/txt2img", with(with(base, "width", 2048), "height", 1024)},
      {"batch above 10", kApi + "/txt2img", with(base, "batch_size", 11)},
      {"steps above 150", kApi + "/txt2img", with(base, "steps", 151)},
      {"width not a number", kApi + "/txt2img", with(base, "width", "wide")},
      {"tags not strings", kApi + "/txt2img", with(base, "tags", Json::array({1}))},
      {"no initial picture", kApi + "/img2img", base},
      {"Base64 of text", kApi + "/img2img", with(base, "init_images", {"bm90IGEgcGljdHVyZQ=="})},
      {"not Base64", kApi + "/img2img", with(base, "init_images", {"***"})},
      {"strength above 1", kApi + "/img2img",
       with(with(base, "init_images", {base64_png(solid_picture(8, 8, {0, 0, 0}))}), "denoising_strength", 1.5)},
      {"upscale of no picture", kApi + "/extra-single-image", {{"image", "aGVsbG8="}}},
      {"upscale too large", kApi + "/extra-single-image",
       {{"image", base64_png(solid_picture(8, 8, {0, 0, 0}))}, {"upscaling_resize_w", 4096}, {"upscaling_resize_h", 2048}}},
      {"history limit", kHistory, {{"limit", 500}}},
      {"delete of no list", kDelete, {{"id", "x"}}},
      {"switch to an unknown model", kApi + "/options", {{"sd_model_checkpoint", "sd-v1-5.safetensors"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(services_.request("POST", c.path, c.body.dump()), 400);
  }
  // Broken JSON cannot be held in a Json value, so this case is sent as raw text outside the
  // table.
  expect_error(services_.request("POST", kApi + "/txt2img", "{not json"), 400);
  // One look at the end covers all the requests above, since they were all sent without a token
  // and would show up in this history.
  EXPECT_EQ(pictures_in_history(), 0u);
}

TEST_F(PaintingTest, a_picture_claiming_a_huge_size_is_refused_before_it_is_unpacked) {
  auto png = encode_png(solid_picture(8, 8, {0, 0, 0}));
  // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, so it starts at
  // byte 16. It is stored high byte first: 00 01 00 00 is 65536.
  png[16] = 0x00, png[17] = 0x01, png[18] = 0x00, png[19] = 0x00;  // IHDR width 65536
  const auto body = generation("x", 1);
  auto with_init = body;
  with_init["init_images"] = {encode_base64(png)};
  const auto answer = services_.request("POST", kApi + "/img2img", with_init.dump());
  expect_error(answer, 400);
  // The message has to name the claimed width, which shows that the size caused the refusal and
  // not some other damage to the file.
  EXPECT_NE(answer->body.find("65536"), std::string::npos);
}

TEST_F(PaintingTest, the_offline_painter_lists_itself_truthfully_as_its_only_model_and_sampler) {
  const auto models = json_of(services_.request("GET", kApi + "/sd-models"));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["title"], kOfflineModelTitle);
  EXPECT_NE(models[0]["model_name"].get<std::string>().find("no diffusion model"), std::string::npos);
  EXPECT_EQ(json_of(services_.request("GET", kApi + "/samplers"))[0]["name"], kOfflineSamplerName);
  EXPECT_EQ(json_of(services_.request("GET", kApi + "/options"))["sd_model_checkpoint"], kOfflineModelTitle);
  // Choosing the model already in use is accepted and echoed, while the table of bad input above
  // shows an unknown one being refused.
  EXPECT_EQ(post(kApi + "/options", {{"sd_model_checkpoint", kOfflineModelTitle}})["sd_model_checkpoint"],
            kOfflineModelTitle);
}

TEST_F(PaintingTest, the_prediction_server_answers_a_prompt_with_a_jpeg_picture) {
  // The prediction server listens on a port of its own, so it needs a client of its own.
  httplib::Client prediction("127.0.0.1", services_.services().prediction_port());
  const auto answer = prediction.Post("/api/predict", R"({"prompt":"a robot in a wasteland","width":128,"height":128})",
                                      "application/json");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  const auto image = json_of(answer)["base64_image"].get<std::string>();
  auto bytes = decode_base64(image, "answer");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(static_cast<unsigned char>(bytes.value()[0]), 0xFF);  // JPEG, as the chat client labels it
  EXPECT_EQ(pixels(Json(image)).cols, 128);
  // The prompt is the one field this request leaves out, so it is required even when a size is
  // given.
  expect_error(prediction.Post("/api/predict", R"({"width":128})", "application/json"), 400);
}

// A Stable Diffusion web UI stand-in: records what it was sent and answers as told.
class FakeWebUi {
public:
  // Good answers like a web UI, Stall answers too late, NotJson sends HTML, NotPictures sends JSON
  // whose Base64 holds no picture, and Refuse sends status 500.
  enum class Behaviour { Good, Stall, NotJson, NotPictures, Refuse };

  FakeWebUi() {
    // One handler serves every path. It runs on the server's threads while the test thread reads
    // and sets the same fields, hence the mutex and the atomic.
    auto answer = [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The request is recorded before the behaviour is applied, so last() also shows requests
        // that were answered badly. The lock ends with this block and is not held while stalling.
        std::lock_guard lock(mutex_);
        last_path_ = req.path;
        // An empty body, as a GET has, is recorded as null. With exceptions switched off, bad JSON
        // gives a discarded value and does not throw inside the handler.
        last_body_ = Json::parse(req.body.empty() ? "null" : req.body, nullptr, false);
      }
      switch (behaviour_) {
        case Behaviour::Stall:
          // The wait of 2.5 s is well beyond the timeout of 1 s that with_web_ui sets, so the
          // caller gives up first.
          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
          res.set_content("{}", "application/json");
          return;
        case Behaviour::NotJson: res.set_content("<html>busy</html>", "text/html"); return;
        // Both field names are filled, so the same answer serves generation and upscaling.
        case Behaviour::NotPictures: res.set_content(R"({"images":["aGVsbG8="],"image":"aGVsbG8="})", "application/json"); return;
        case Behaviour::Refuse:
          res.status = 500;
          res.set_content(R"({"error":"OutOfMemoryError"})", "application/json");
          return;
        case Behaviour::Good: break;
      }
      if (req.path.ends_with("/sd-models")) return res.set_content(R"([{"title":"v1-5.safetensors","model_name":"v1-5"}])", "application/json");
      if (req.path.ends_with("/samplers")) return res.set_content(R"([{"name":"Euler a"}])", "application/json");
      if (req.path.ends_with("/options")) return res.set_content(R"({"sd_model_checkpoint":"v1-5.safetensors"})", "application/json");
      // The pictures are always 64 by 64, whatever size was asked for, which lets a test see where
      // a recorded size comes from.
      const auto picture = base64_png(solid_picture(64, 64, {255, 0, 0}));
      if (req.path.ends_with("/extra-single-image")) return res.set_content(Json{{"image", picture}}.dump(), "application/json");
      // A batch of two comes back as a grid followed by the two pictures.
      const auto grid = base64_png(solid_picture(128, 64, {0, 255, 0}));
      // The info holds no seeds, so the service has to work out the seed of each picture itself.
      res.set_content(Json{{"images", {grid, picture, picture}}, {"parameters", {}}, {"info", "{}"}}.dump(), "application/json");
    };
    server_.Get(R"(/sdapi/v1/.*)", answer);
    server_.Post(R"(/sdapi/v1/.*)", answer);
    // Binding before the thread starts means that the port is known, and url() is valid, as soon
    // as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks until the server is stopped, so it gets a thread of its own.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeWebUi() {
    // Stopping makes the listening call return, and only then can the join finish. Destroying a
    // thread that is still joinable would end the program.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void behave(Behaviour behaviour) { behaviour_ = behaviour; }
  // Returns copies made under the lock, so a test can inspect them while the server takes further
  // requests.
  std::pair<std::string, Json> last() {
    std::lock_guard lock(mutex_);
    return {last_path_, last_body_};
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // The test thread switches this between requests while handler threads read it.
  std::atomic<Behaviour> behaviour_{Behaviour::Good};
  // Guards the recorded path and body, which must be read together to belong to the same request.
  std::mutex mutex_;
  std::string last_path_;
  Json last_body_;
};

// The timeout of 1 s keeps the stalling case short and appears in the error text that the test
// looks for.
Settings with_web_ui(const TempDir& data, const FakeWebUi& web_ui) {
  auto settings = test_settings(data.path());
  settings.sd_webui_url = web_ui.url();
  settings.sd_webui_timeout = std::chrono::seconds(1);
  return settings;
}

class ForwardingTest : public ::testing::Test {
protected:
  // The order of these three members matters: the services need the folder and the web UI's
  // address when they are built, and they are destroyed first, while both still exist.
  TempDir data_;
  FakeWebUi web_ui_;
  TestServices services_{with_web_ui(data_, web_ui_)};
};

TEST_F(ForwardingTest, generation_goes_to_the_web_ui_in_its_own_field_names_and_the_grid_is_not_kept) {
  auto body = generation("a harbour", 11, 2);
  const auto answer = json_of(services_.request("POST", kApi + "/txt2img", body.dump()));
  // The caller gets all three pictures, the grid included, although only the two real ones are
  // stored.
  ASSERT_EQ(answer["images"].size(), 3u) << answer.dump().substr(0, 300);
  const auto [path, sent] = web_ui_.last();
  EXPECT_EQ(path, "/sdapi/v1/txt2img");
  // The client's cfgScale arrives under the web UI's own name, cfg_scale.
  EXPECT_EQ(sent["cfg_scale"], 7);
  EXPECT_EQ(sent["seed"], 11);
  EXPECT_EQ(sent["prompt"], "a harbour");
  EXPECT_EQ(sent["batch_size"], 2);
  // Fields that only this service knows must not be passed on.
  for (const char* own : {"cfgScale", "style", "tags", "model"}) EXPECT_FALSE(sent.contains(own)) << own;

  const auto groups = json_of(services_.request("POST", kHistory, R"({"limit":5,"pageNum":0})"));
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0]["images"].size(), 2u);
  // The width recorded is that of the picture received, 64, and not the 96 that was asked for.
  EXPECT_EQ(groups[0]["images"][0]["width"], 64);
  // The second picture has seed 11 + 1 = 12. Had the grid been counted as a picture, the seeds
  // would be shifted by one.
  EXPECT_EQ(groups[0]["images"][1]["seed"], 12);
  // There are two ids for three pictures, in the order of the stored ones, so the grid at the
  // front has none.
  EXPECT_EQ(answer["ids"], Json({groups[0]["images"][0]["id"], groups[0]["images"][1]["id"]}));
}

TEST_F(ForwardingTest, lists_and_the_checkpoint_switch_are_relayed) {
  EXPECT_EQ(json_of(services_.request("GET", kApi + "/sd-models"))[0]["title"], "v1-5.safetensors");
  EXPECT_EQ(json_of(services_.request("GET", kApi + "/samplers"))[0]["name"], "Euler a");
  EXPECT_EQ(json_of(services_.request("GET", kApi + "/options"))["sd_model_checkpoint"], "v1-5.safetensors");
  ASSERT_EQ(services_.request("POST", kApi + "/options", R"({"sd_model_checkpoint":"v1-5.safetensors"})")->status, 200);
  // The fake's last request is this POST, so its body shows that the switch reached the web UI and
  // was not just answered locally.
  EXPECT_EQ(web_ui_.last().second["sd_model_checkpoint"], "v1-5.safetensors");
}

TEST_F(ForwardingTest, an_upscale_asks_the_web_ui_for_the_target_size) {
  const Json body{{"upscaling_resize_w", 128}, {"upscaling_resize_h", 128}, {"upscaler_1", "R-ESRGAN 4x+"},
                  {"image", base64_png(solid_picture(64, 64, {0, 0, 0}))}};
  const auto answer = json_of(services_.request("POST", kApi + "/extra-single-image", body.dump()));
  EXPECT_TRUE(answer["image"].is_string());
  // The caller never sent this field. The service adds it so that the web UI scales to the given
  // width and height and not by a factor.
  EXPECT_EQ(web_ui_.last().second["resize_mode"], 1);
  EXPECT_EQ(web_ui_.last().second["upscaler_1"], "R-ESRGAN 4x+");
}

TEST_F(ForwardingTest, a_web_ui_that_stalls_refuses_or_answers_garbage_gives_a_json_error_and_stores_nothing) {
  struct Case {
    FakeWebUi::Behaviour behaviour;
    int status;
    const char* says;
  };
  // A web UI that is too slow gives 504, and one that answers with something unusable gives 502.
  // The text must say which failure it was.
  for (const auto& c : {Case{FakeWebUi::Behaviour::Stall, 504, "within 1 s"},
                        Case{FakeWebUi::Behaviour::NotJson, 502, "not JSON"},
                        Case{FakeWebUi::Behaviour::NotPictures, 502, "not a picture"},
                        Case{FakeWebUi::Behaviour::Refuse, 502, "HTTP 500"}}) {
    SCOPED_TRACE(c.says);
    web_ui_.behave(c.behaviour);
    const auto answer = services_.request("POST", kApi + "/txt2img", generation("x", 1).dump());
    expect_error(answer, c.status);
    EXPECT_NE(answer->body.find(c.says), std::string::npos) << answer->body;
    // Upscaling goes through the same failures, so each behaviour is tried on both kinds of
    // request.
    const Json upscale{{"image", base64_png(solid_picture(8, 8, {0, 0, 0}))}};
    expect_error(services_.request("POST", kApi + "/extra-single-image", upscale.dump()), c.status);
  }
  web_ui_.behave(FakeWebUi::Behaviour::Good);
  // The history is still empty after eight failed requests, two for each behaviour, so none of
  // them left a row behind.
  EXPECT_TRUE(json_of(services_.request("POST", kHistory, "{}")).empty());
}

}  // namespace
}  // namespace quorvel::services::testing
