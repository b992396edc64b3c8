/*
 * Cuts subjects out of pictures and enlarges pictures, all with OpenCV. Both cut-outs take the
 * same path: the picture is shrunk to a bounded working copy, GrabCut labels that copy, and the
 * labels become a 0/255 mask scaled back to full size. They differ in what GrabCut starts from: a
 * frame in one case, painted click marks in the other. The functions keep no state between calls
 * and do not write to the pictures they are given.
 */
#include "inpaint/plugins.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace quorvel::services::inpaint {

namespace {

// GrabCut's cost grows with the pixel count; it runs on a copy at most this long and the
// mask is scaled back.
constexpr int kWorkSide = 512;
constexpr int kIterations = 5;

// A 1024 × 768 picture gives 0.5; a longer side of 512 or less gives 1.0, so small pictures are
// not enlarged.
double work_scale(const cv::Mat& bgr) {
  return std::min(1.0, static_cast<double>(kWorkSide) / std::max(bgr.cols, bgr.rows));
}

// At scale 1 the result shares its pixels with the argument, so callers must only read it.
cv::Mat shrink(const cv::Mat& bgr, double scale) {
  if (scale >= 1.0) return bgr;
  cv::Mat small;
  cv::resize(bgr, small, {}, scale, scale, cv::INTER_AREA);
  return small;
}

cv::Mat foreground_of(const cv::Mat& grabcut_mask, cv::Size full) {
  cv::Mat fg = (grabcut_mask == cv::GC_FGD) | (grabcut_mask == cv::GC_PR_FGD);
  if (fg.size() != full) {
    cv::resize(fg, fg, full, 0, 0, cv::INTER_LINEAR);
    // Linear scaling leaves values between 0 and 255 along the edges; the threshold makes the mask
    // two-valued again.
    cv::threshold(fg, fg, 127, 255, cv::THRESH_BINARY);
  }
  return fg;
}

}  // namespace

Picture remove_background(const Picture& picture) {
  const double scale = work_scale(picture.bgr);
  const cv::Mat small = shrink(picture.bgr, scale);
  const int inset_x = std::max(1, small.cols / 25);
  const int inset_y = std::max(1, small.rows / 25);
  cv::Mat mask(small.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
  cv::Mat bgd, fgd;
  // A 512 × 384 working copy has insets of 20 and 15 and so a 472 × 354 frame; GrabCut takes
  // everything outside it as sure background.
  const cv::Rect frame(inset_x, inset_y, small.cols - 2 * inset_x, small.rows - 2 * inset_y);
  // Without a usable frame the mask stays all background, and the result is fully transparent.
  if (frame.width > 1 && frame.height > 1) {
    cv::grabCut(small, mask, frame, bgd, fgd, kIterations, cv::GC_INIT_WITH_RECT);
  }
  cv::Mat alpha = foreground_of(mask, picture.bgr.size());
  // A slight feather keeps the cut-out edge from looking jagged.
  cv::GaussianBlur(alpha, alpha, {3, 3}, 0);
  // The smaller value wins, so parts that were already transparent in the picture stay
  // transparent.
  if (!picture.alpha.empty()) cv::min(alpha, picture.alpha, alpha);
  return Picture{picture.bgr.clone(), alpha};
}

cv::Mat segment_from_clicks(const Picture& picture, const std::vector<Click>& clicks) {
  const auto positive = std::count_if(clicks.begin(), clicks.end(), [](const Click& c) { return c.positive; });
  if (positive == 0) return cv::Mat(picture.bgr.size(), CV_8UC1, cv::Scalar(0));

  const double scale = work_scale(picture.bgr);
  const cv::Mat small = shrink(picture.bgr, scale);
  const int side = std::min(small.cols, small.rows);
  // A shorter side of 384 gives radii of 48 for the probable area and 3 for the sure mark.
  const int near_radius = std::max(8, side / 8);
  const int sure_radius = std::max(2, side / 100);
  cv::Mat mask(small.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
  // The wide probable discs go in first so that the small sure marks of the next loop overwrite
  // them; the other way round, a disc could erase a negative click close by.
  for (const auto& c : clicks) {
    if (c.positive) cv::circle(mask, cv::Point(c.x, c.y) * scale, near_radius, cv::GC_PR_FGD, cv::FILLED);
  }
  for (const auto& c : clicks) {
    const cv::Point at(static_cast<int>(c.x * scale), static_cast<int>(c.y * scale));
    cv::circle(mask, at, sure_radius, c.positive ? cv::GC_FGD : cv::GC_BGD, cv::FILLED);
  }
  cv::Mat bgd, fgd;
  cv::grabCut(small, mask, cv::Rect(), bgd, fgd, kIterations, cv::GC_INIT_WITH_MASK);
  cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);

  // Keep only the regions that hold a positive click.
  cv::Mat labels;
  cv::connectedComponents(fg, labels, 8, CV_32S);
  cv::Mat kept(fg.size(), CV_8UC1, cv::Scalar(0));
  for (const auto& c : clicks) {
    if (!c.positive) continue;
    // Mat::at does not check its range in release builds, so a click on or past the border is
    // pulled back inside first.
    const cv::Point at(std::clamp(static_cast<int>(c.x * scale), 0, fg.cols - 1),
                       std::clamp(static_cast<int>(c.y * scale), 0, fg.rows - 1));
    const int label = labels.at<int>(at);
    // Label 0 is the background: a positive click on a spot GrabCut rejected adds no region.
    if (label > 0) kept.setTo(255, labels == label);
  }
  if (kept.size() != picture.bgr.size()) {
    cv::resize(kept, kept, picture.bgr.size(), 0, 0, cv::INTER_LINEAR);
    cv::threshold(kept, kept, 127, 255, cv::THRESH_BINARY);
  }
  return kept;
}

Picture upscale(const Picture& picture, int factor) {
  Picture out;
  cv::resize(picture.bgr, out.bgr, {}, factor, factor, cv::INTER_LANCZOS4);
  // Alpha is scaled to the finished colour size rather than by the factor, so the two always
  // match.
  if (!picture.alpha.empty()) cv::resize(picture.alpha, out.alpha, out.bgr.size(), 0, 0, cv::INTER_LINEAR);
  return out;
}

}  // namespace quorvel::services::inpaint
