// "/gen-info", "/save_image", "/medias", "/media_thumbnail_file" and "/media_file".
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "inpaint/inpaint_service.hpp"
#include "inpaint/png_text.hpp"

namespace quorvel::services::inpaint {

using Json = nlohmann::ordered_json;

namespace {

constexpr int kLargestThumbnail = 2048;

std::string path(const char* tail) { return std::string(kApiPrefix) + tail; }

// An absent parameter gives 0, which thumbnail() reads as no limit on that side. from_chars stops
// at the first character that does not fit, so "12px" is caught by comparing end with the end of
// the text; an empty value fails through ec, and "-5" parses but is refused by the range test.
Result<int> dimension(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return 0;
  const auto text = req.get_param_value(name);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > kLargestThumbnail) {
    return Error{ErrorKind::InvalidValue, std::string(name) + " must be a whole number from 0 to " +
                                              std::to_string(kLargestThumbnail)};
  }
  return value;
}

Result<std::string> uploaded_file(const httplib::Request& req) {
  if (!req.is_multipart_form_data() || !req.has_file("file")) {
    return Error{ErrorKind::MissingField, "send the picture as the multipart field 'file'"};
  }
  return req.get_file_value("file").content;
}

// Reads the stored file, decodes it under the service's pixel limit, shrinks it if asked and
// answers with PNG or JPEG. A missing "tab" or "filename" arrives as an empty string, which read()
// refuses.
void thumbnail(InpaintService& service, const httplib::Request& req, httplib::Response& res) {
  auto file = service.media.read(req.get_param_value("tab"), req.get_param_value("filename"));
  if (!file) return send_errors(res, file.error());
  auto width = dimension(req, "width");
  auto height = dimension(req, "height");
  if (!width) return send_errors(res, width.error());
  if (!height) return send_errors(res, height.error());
  auto picture = decode_picture(file.value().bytes, service.max_pixels);
  if (!picture) return send_errors(res, picture.error());
  auto& p = picture.value();
  // Fits inside the asked box (either side 0 means "any"), never enlarging.
  double scale = 1.0;
  // The smaller ratio wins so both sides fit. A 4000×3000 picture asked for at 400×200 gives 0.1,
  // then 0.0667, and becomes 267×200. decode_picture has refused zero sides, so the divisions are
  // sound.
  if (width.value() > 0) scale = std::min(scale, static_cast<double>(width.value()) / p.bgr.cols);
  if (height.value() > 0) scale = std::min(scale, static_cast<double>(height.value()) / p.bgr.rows);
  if (scale < 1.0) {
    // A very flat picture could round to nothing: 3000×10 at width 100 gives a height of 0.33,
    // which rounds to 0, and cv::resize rejects an empty size. Hence at least one pixel per side.
    const cv::Size size(std::max(1, static_cast<int>(std::lround(p.bgr.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(p.bgr.rows * scale))));
    cv::resize(p.bgr, p.bgr, size, 0, 0, cv::INTER_AREA);
    // Alpha must get the same size as the colours, or encode_picture could not merge the planes.
    if (!p.alpha.empty()) cv::resize(p.alpha, p.alpha, size, 0, 0, cv::INTER_AREA);
  }
  // Set after the error returns above, so a refusal does not carry this cache time.
  res.set_header("Cache-Control", "max-age=60");
  // JPEG has no alpha channel, so transparent pictures leave as PNG and the rest as the smaller
  // JPEG.
  if (!p.alpha.empty()) return send_png(res, encode_picture(p));
  std::vector<unsigned char> jpeg;
  cv::imencode(".jpg", p.bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
  res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
}

}  // namespace

// The handlers keep a reference to the service, so it must outlive the server's use of these
// routes.
void add_media_routes(httplib::Server& server, InpaintService& service) {
  server.Post(path("/gen-info"), [](const httplib::Request& req, httplib::Response& res) {
    auto file = uploaded_file(req);
    if (!file) return send_errors(res, file.error());
    if (!sniff_picture(file.value())) {
      return send_errors(res, {ErrorKind::InvalidValue, "the file is not a PNG, JPEG, WebP or BMP picture"});
    }
    const auto found = stored_prompt(file.value());
    // Text stored in a picture may hold bytes that are not UTF-8. A plain dump() throws on those;
    // the replace handler writes a substitution character instead.
    res.set_content(Json{{"prompt", found.prompt}, {"negative_prompt", found.negative_prompt}}.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
  });
  server.Post(path("/save_image"), [&service](const httplib::Request& req, httplib::Response& res) {
    auto file = uploaded_file(req);
    if (!file) return send_errors(res, file.error());
    auto size = sniff_picture(file.value());
    if (!size) return send_errors(res, {ErrorKind::InvalidValue, "the file is not a PNG, JPEG, WebP or BMP picture"});
    // Widening before the multiplication matters: 100000×100000 would overflow an int. The size
    // comes from the header alone, as the upload is stored byte for byte without being decoded.
    if (static_cast<std::size_t>(size.value().width) * size.value().height > service.max_pixels) {
      return send_errors(res, {ErrorKind::PayloadTooLarge, "the picture has more pixels than this service accepts"});
    }
    // The client chooses this name, and save() checks it before building a path. The answer
    // carries the name really used, which differs from the sent one when that was taken.
    auto saved = service.media.save(req.get_file_value("file").filename, file.value());
    if (!saved) return send_errors(res, saved.error());
    res.set_content(Json{{"name", saved.value()}}.dump(), "application/json");
  });
  server.Get(path("/medias"), [&service](const httplib::Request& req, httplib::Response& res) {
    auto entries = service.media.list(req.get_param_value("tab"));
    if (!entries) return send_errors(res, entries.error());
    Json list = Json::array();
    for (const auto& e : entries.value()) {
      list.push_back({{"name", e.name}, {"width", e.width}, {"height", e.height}, {"ctime", e.ctime}, {"mtime", e.mtime}});
    }
    res.set_content(list.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
  });
  server.Get(path("/media_thumbnail_file"),
             [&service](const httplib::Request& req, httplib::Response& res) { thumbnail(service, req, res); });
  server.Get(path("/media_file"), [&service](const httplib::Request& req, httplib::Response& res) {
    auto file = service.media.read(req.get_param_value("tab"), req.get_param_value("filename"));
    if (!file) return send_errors(res, file.error());
    // The bytes are moved out to spare a copy of a large file; media_type is a separate member and
    // stays intact.
    res.set_content(std::move(file.value().bytes), file.value().media_type);
  });
}

}  // namespace quorvel::services::inpaint
