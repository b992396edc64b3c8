/*
 * Fills masked picture areas with OpenCV and edits masks. inpaint_cv2 checks the options, copies
 * its input, optionally moves it to a new frame, narrows the work to a region, and then fills that
 * region whole, box by box or at reduced size. The result is written back through the mask, with a
 * soft blend if a feather was asked for. Picture and mask must have equal sizes throughout, as the
 * same rectangles cut into both.
 */
#include "inpaint/inpaint_engine.hpp"

#include "core/limits.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvel::services::inpaint {

namespace {

Error invalid(std::string detail) { return {ErrorKind::InvalidValue, std::move(detail)}; }

void run_inpaint(const cv::Mat& bgr, const cv::Mat& mask, cv::Mat& out, int flag, int radius) {
  // An empty mask leaves nothing to fill, so the output is a plain copy.
  if (cv::countNonZero(mask) == 0) {
    bgr.copyTo(out);
    return;
  }
  cv::inpaint(bgr, mask, out, radius, flag);
}

// Inpaints each masked area in a box of its own with some context around it, so the cost
// follows the mask rather than the picture.
void inpaint_by_boxes(const cv::Mat& bgr, const cv::Mat& mask, cv::Mat& out, int flag, int radius, int margin) {
  bgr.copyTo(out);
  std::vector<std::vector<cv::Point>> contours;
  // Outer contours are enough: the bounding box of an area also covers any holes in it and
  // whatever is masked inside them.
  cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<cv::Rect> boxes;
  const cv::Rect whole(0, 0, bgr.cols, bgr.rows);
  for (const auto& contour : contours) {
    auto box = cv::boundingRect(contour);
    // Grown on all sides, then clipped to the picture. With a margin of 128, a box at x 10 and 20
    // wide becomes x -118 and 276 wide, and is cut to 0 to 158.
    box = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin) & whole;
    // Boxes that overlap are merged so no area is inpainted from a half-finished neighbour.
    bool merged = true;
    // A merged box is larger and may now reach boxes already passed over, so the scan starts again
    // until none overlaps. The break is also needed because erase invalidates the iterator. Boxes
    // that merely share an edge stay apart.
    while (merged) {
      merged = false;
      for (auto it = boxes.begin(); it != boxes.end(); ++it) {
        if ((*it & box).area() > 0) {
          box |= *it;
          boxes.erase(it);
          merged = true;
          break;
        }
      }
    }
    boxes.push_back(box);
  }
  for (const auto& box : boxes) {
    cv::Mat filled;
    run_inpaint(out(box), mask(box), filled, flag, radius);
    // Copies the masked pixels alone, leaving the context in the box as it was.
    filled.copyTo(out(box), mask(box));
  }
}

void inpaint_resized(const cv::Mat& bgr, const cv::Mat& mask, cv::Mat& out, int flag, int radius, int limit) {
  // A picture of 4096 by 3072 with limit 2048 gives 0.5. The caller makes sure that limit is
  // positive and below the longer side.
  const double scale = static_cast<double>(limit) / std::max(bgr.cols, bgr.rows);
  cv::Mat small, small_mask, small_out, big;
  cv::resize(bgr, small, {}, scale, scale, cv::INTER_AREA);
  // Nearest-neighbour keeps the mask at its own values; interpolation would create greys along the
  // edge.
  cv::resize(mask, small_mask, small.size(), 0, 0, cv::INTER_NEAREST);
  run_inpaint(small, small_mask, small_out, flag, radius);
  cv::resize(small_out, big, bgr.size(), 0, 0, cv::INTER_CUBIC);
  bgr.copyTo(out);
  // Pixels outside the mask come from the full-size original, so the loss of detail from scaling
  // stays within the filled area.
  big.copyTo(out, mask);
}

// OpenCV visits the whole neighbourhood of every masked point, so its time grows with the
// masked area times the radius squared: radius 100 over 16.7 million pixels runs for tens of
// minutes. Such a request is refused up front with what would make it pass.
Status check_work(const cv::Mat& work_mask, int radius, double scale) {
  // Shrinking reduces the masked pixels by the scale squared. One million masked pixels at scale
  // 0.5 and radius 5 count as 1,000,000 x 0.25 x 25 = 6,250,000.
  const double work = static_cast<double>(cv::countNonZero(work_mask)) * scale * scale * radius * radius;
  if (work <= limits::kInpaintWork) return done();
  return invalid("the inpainting work (masked pixels x cv2_radius squared) would be " +
                 std::to_string(static_cast<long long>(work)) + ", more than the limit of " +
                 std::to_string(static_cast<long long>(limits::kInpaintWork)) +
                 ": paint a smaller area, lower cv2_radius or use hd_strategy Resize");
}

Result<int> flag_of(const std::string& name) {
  if (name == "INPAINT_NS") return static_cast<int>(cv::INPAINT_NS);
  if (name == "INPAINT_TELEA") return static_cast<int>(cv::INPAINT_TELEA);
  return invalid("cv2_flag must be INPAINT_NS or INPAINT_TELEA, not '" + name + "'");
}

// Places the picture on the extend rectangle's canvas; what lies outside the picture is
// added to the mask so the model fills it.
Result<Picture> extend(Picture& picture, cv::Mat& mask, const InpaintOptions& o) {
  const auto& e = o.extender;
  if (e.width <= 0 || e.height <= 0) return invalid("the extend rectangle must have a positive size");
  // Multiplied as size_t, so a large frame cannot overflow int. The sign check above must come
  // first, since a negative side would convert to a huge number.
  if (static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height) > o.max_pixels) {
    return Error{ErrorKind::PayloadTooLarge, "the extended picture would have " + std::to_string(e.width) + "×" +
                                                 std::to_string(e.height) + " pixels, more than the " +
                                                 std::to_string(o.max_pixels) + " this service accepts"};
  }
  const cv::Rect frame(e.x, e.y, e.width, e.height);
  const cv::Rect overlap = frame & cv::Rect(0, 0, picture.bgr.cols, picture.bgr.rows);
  if (overlap.area() == 0) return invalid("the extend rectangle does not overlap the picture");
  // The same area in canvas coordinates. With e.x at -100, the picture's left edge lands at column
  // 100 of the canvas.
  const cv::Rect target(overlap.x - e.x, overlap.y - e.y, overlap.width, overlap.height);

  Picture canvas;
  canvas.bgr = cv::Mat(e.height, e.width, CV_8UC3, cv::Scalar::all(0));
  picture.bgr(overlap).copyTo(canvas.bgr(target));
  if (!picture.alpha.empty()) {
    // The new area starts opaque, so the filled pixels there are visible.
    canvas.alpha = cv::Mat(e.height, e.width, CV_8UC1, cv::Scalar(255));
    picture.alpha(overlap).copyTo(canvas.alpha(target));
  }
  cv::Mat canvas_mask(e.height, e.width, CV_8UC1, cv::Scalar(255));
  mask(overlap).copyTo(canvas_mask(target));
  // Replaces the caller's mask as well, so that it keeps the size of the returned canvas.
  mask = canvas_mask;
  return canvas;
}

}  // namespace

Result<Picture> inpaint_cv2(const Picture& source, const cv::Mat& source_mask, const InpaintOptions& o) {
  auto flag = flag_of(o.flag);
  if (!flag) return flag.error();
  if (o.radius < 1 || o.radius > 100) return invalid("cv2_radius must lie between 1 and 100");
  if (o.mask_blur < 0 || o.mask_blur > 256) return invalid("sd_mask_blur must lie between 0 and 256");
  if (o.hd_strategy != "Crop" && o.hd_strategy != "Resize" && o.hd_strategy != "Original") {
    return invalid("hd_strategy must be Crop, Resize or Original");
  }

  // Copying a cv::Mat shares its pixels, so without clone the write-back at the end would change
  // the caller's picture.
  Picture picture{source.bgr.clone(), source.alpha.empty() ? cv::Mat() : source.alpha.clone()};
  cv::Mat mask = source_mask.clone();
  if (o.extender.use) {
    auto extended = extend(picture, mask, o);
    if (!extended) return extended.error();
    picture = std::move(extended.value());
  }

  cv::Rect region(0, 0, picture.bgr.cols, picture.bgr.rows);
  // The crop rectangle is ignored while the extender is in use; the whole new canvas is then
  // worked on.
  if (o.cropper.use && !o.extender.use) {
    region &= cv::Rect(o.cropper.x, o.cropper.y, o.cropper.width, o.cropper.height);
    if (region.area() == 0) return invalid("the crop rectangle does not overlap the picture");
  }
  // A view into picture, not a copy: writing the result into picture.bgr(region) changes these
  // pixels too.
  const cv::Mat bgr = picture.bgr(region);
  const cv::Mat area_mask = mask(region);

  // With a feather, a band around the mask is inpainted as well and blended in, so the
  // filled area has no hard edge.
  cv::Mat work_mask = area_mask;
  cv::Mat blend;
  if (o.mask_blur > 0) {
    // GaussianBlur needs an odd kernel size. A blur of 10 gives 21, which reaches 10 pixels to
    // each side.
    const int k = 2 * o.mask_blur + 1;
    cv::dilate(area_mask, work_mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
    cv::GaussianBlur(area_mask, blend, {k, k}, o.mask_blur / 2.0);
    // Blurring also lowers values inside the mask. Taking the maximum restores 255 there, so the
    // fade lies wholly outside the painted area.
    cv::max(blend, area_mask, blend);
    // No weight may remain where nothing was inpainted.
    blend.setTo(0, work_mask == 0);
  }

  const int longer = std::max(bgr.cols, bgr.rows);
  // Decided once, because the work estimate and the choice of strategy below must agree on whether
  // the picture is shrunk.
  const bool resized = o.hd_strategy == "Resize" && longer > o.resize_limit && o.resize_limit > 0;
  if (auto bounded = check_work(work_mask, o.radius, resized ? static_cast<double>(o.resize_limit) / longer : 1.0);
      !bounded) {
    return bounded.error();
  }

  cv::Mat filled;
  if (o.hd_strategy == "Crop" && longer > o.crop_trigger_size) {
    // The margin is at least the radius, so a masked pixel's neighbourhood is cut off by the
    // picture's edge at most, not by its box.
    inpaint_by_boxes(bgr, work_mask, filled, flag.value(), o.radius, std::max(o.crop_margin, o.radius));
  } else if (resized) {
    inpaint_resized(bgr, work_mask, filled, flag.value(), o.radius, o.resize_limit);
  } else {
    run_inpaint(bgr, work_mask, filled, flag.value(), o.radius);
  }

  if (blend.empty()) {
    filled.copyTo(picture.bgr(region), work_mask);
  } else {
    cv::Mat alpha, alpha3, original, mixed;
    blend.convertTo(alpha, CV_32F, 1.0 / 255.0);
    cv::cvtColor(alpha, alpha3, cv::COLOR_GRAY2BGR);
    bgr.convertTo(original, CV_32FC3);
    filled.convertTo(mixed, CV_32FC3);
    // A weighted mean for each channel: with weight 0.25, a filled 200 over an original 100 gives
    // 125. Floats avoid rounding before the final conversion.
    mixed = mixed.mul(alpha3) + original.mul(cv::Scalar::all(1.0) - alpha3);
    mixed.convertTo(filled, CV_8UC3);
    filled.copyTo(picture.bgr(region), work_mask);
  }
  return picture;
}

// The size limit applies to "reverse" as well, although that operation does not use the kernel. A
// size of 1 leaves the mask unchanged when expanding or shrinking.
Result<cv::Mat> adjust_mask(const cv::Mat& mask, const std::string& operate, int kernel_size) {
  if (kernel_size < 1 || kernel_size > 256) return invalid("kernel_size must lie between 1 and 256");
  cv::Mat out;
  const auto kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {kernel_size, kernel_size});
  if (operate == "expand") {
    cv::dilate(mask, out, kernel);
  } else if (operate == "shrink") {
    cv::erode(mask, out, kernel);
  } else if (operate == "reverse") {
    cv::bitwise_not(mask, out);
  } else {
    return invalid("operate must be expand, shrink or reverse, not '" + operate + "'");
  }
  return out;
}

}  // namespace quorvel::services::inpaint
