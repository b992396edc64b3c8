/*
 * Looks a style name up in one table and runs the finish found there on a composed 8-bit BGR
 * scene. The image helpers each return a new picture and leave their input alone, so a finish is
 * often a nest of calls that runs from the inside out. Random effects draw from the caller's Rng,
 * and the order of draws is part of the result: an added or moved draw changes the picture for the
 * same seed.
 */
#include "painting/styles.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvel::services {

namespace {

using Finish = std::function<cv::Mat(const cv::Mat&, Rng&)>;

// Sizes follow the shorter side, so effects keep their proportions: 0.012 of 1024x768 is 9.2,
// rounded to 9. The floor of 1 matters because GaussianBlur rejects a zero sigma together with a
// zero kernel size.
int scaled(const cv::Mat& image, double fraction) {
  return std::max(1, static_cast<int>(std::lround(std::min(image.cols, image.rows) * fraction)));
}

// medianBlur accepts odd apertures only, so 26 becomes 27.
int odd(int n) { return n % 2 == 0 ? n + 1 : n; }

// Scales S and V in 8-bit HSV and leaves hue alone. convertTo clamps instead of wrapping: S of 200
// at 1.6 would be 320 and ends at 255.
cv::Mat saturate(const cv::Mat& image, double saturation, double value = 1.0) {
  cv::Mat hsv;
  cv::cvtColor(image, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> channels;
  cv::split(hsv, channels);
  channels[1].convertTo(channels[1], -1, saturation);
  channels[2].convertTo(channels[2], -1, value);
  cv::merge(channels, hsv);
  cv::Mat out;
  cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
  return out;
}

// Snaps each channel to the middle of its band: 4 levels give a step of 64, so 200 falls in band 3
// and becomes 3 * 64 + 32 = 224. If levels does not divide 256, values can reach a band above the
// last: with 6 the step is 42, and 255 gives 273, clamped to 255. levels must lie in 1..256, since
// the step is a divisor.
cv::Mat posterize(const cv::Mat& image, int levels) {
  cv::Mat out = image.clone();
  const int step = 256 / levels;
  out.forEach<cv::Vec3b>([step](cv::Vec3b& p, const int*) {
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>((p[c] / step) * step + step / 2);
  });
  return out;
}

// Returns a mask that is non-zero on the lines, ready for setTo. The blur comes first so that fine
// texture does not turn into edges.
cv::Mat edges(const cv::Mat& image, double low, double high, int thickness) {
  cv::Mat gray, lines;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(gray, gray, cv::Size(0, 0), 1.2);
  cv::Canny(gray, lines, low, high);
  if (thickness > 1) cv::dilate(lines, lines, cv::getStructuringElement(cv::MORPH_ELLIPSE, {thickness, thickness}));
  return lines;
}

cv::Mat vignette(const cv::Mat& image, double strength) {
  cv::Mat out = image.clone();
  const cv::Point2f centre(image.cols / 2.0f, image.rows / 2.0f);
  const float reach = std::hypot(centre.x, centre.y);
  out.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int* at) {
    // forEach passes row, then column, so at[1] is x. d is 0 at the centre and 1 at a corner; at
    // strength 0.35 a pixel halfway out keeps 91% and a corner 65%.
    const float d = std::hypot(at[1] - centre.x, at[0] - centre.y) / reach;
    const float keep = 1.0f - static_cast<float>(strength) * d * d;
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * keep);
  });
  return out;
}

cv::Mat grain(const cv::Mat& image, double amount, Rng& rng) {
  // Signed, because the noise goes below zero too; the sum is clamped only on the way back to 8
  // bits. One plane serves all three channels, which keeps the grain grey.
  cv::Mat noise(image.size(), CV_16SC1);
  // The low bit is forced on because OpenCV's multiply-with-carry generator never leaves a zero
  // state.
  cv::theRNG().state = static_cast<std::uint64_t>(rng.uniform() * 0x7FFFFFFF) | 1u;  // seeded, so repeatable
  cv::randn(noise, 0, amount);
  cv::Mat noise3, out;
  cv::merge(std::vector<cv::Mat>{noise, noise, noise}, noise3);
  image.convertTo(out, CV_16SC3);
  out += noise3;
  out.convertTo(out, CV_8UC3);
  return out;
}

cv::Mat bloom(const cv::Mat& image, double threshold, double amount) {
  cv::Mat bright, blurred, out;
  // Works on each channel by itself: values up to the threshold become 0 and the rest pass
  // unchanged, so only bright areas feed the glow.
  cv::threshold(image, bright, threshold, 255, cv::THRESH_TOZERO);
  cv::GaussianBlur(bright, blurred, cv::Size(0, 0), scaled(image, 0.03));
  cv::addWeighted(image, 1.0, blurred, amount, 0, out);
  return out;
}

cv::Mat grade(const cv::Mat& image, const cv::Vec3f& shadows, const cv::Vec3f& highlights) {
  cv::Mat out = image.clone();
  out.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int*) {
    // Brightness as a share of white (3 * 255), taken before the loop changes the channels.
    // Offsets are in BGR order: 0.12 of blue in the shadows lifts a black pixel's blue to 31.
    const float l = (p[0] + p[1] + p[2]) / 765.0f;
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] + 255 * ((1 - l) * shadows[c] + l * highlights[c]));
  });
  return out;
}

// Lights the picture as if its brightness were height: a relief lit from the upper left.
cv::Mat relief(const cv::Mat& image, double depth, double shine) {
  cv::Mat gray, gx, gy;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  gray.convertTo(gray, CV_32F, 1.0 / 255);
  cv::GaussianBlur(gray, gray, cv::Size(0, 0), scaled(image, 0.008));
  cv::Sobel(gray, gx, CV_32F, 1, 0, 3);
  cv::Sobel(gray, gy, CV_32F, 0, 1, 3);
  cv::Mat out = image.clone();
  out.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int* at) {
    const float nx = -gx.at<float>(at[0], at[1]) * static_cast<float>(depth);
    const float ny = -gy.at<float>(at[0], at[1]) * static_cast<float>(depth);
    const float nz = 1.0f;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // 0.995 is the length of the light vector (-0.5, -0.5, 0.7), so this is the cosine between
    // light and surface normal. Flat ground gets about 0.70 and keeps 88% of its brightness; the
    // power of 24 below confines the shine to slopes that face the light.
    const float light = (-0.5f * nx - 0.5f * ny + 0.7f * nz) / (length * 0.995f);
    const float specular = static_cast<float>(shine) * std::pow(std::max(0.0f, light), 24.0f);
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * (0.35f + 0.75f * light) + 255 * specular);
  });
  return out;
}

// Fills the triangles of a jittered grid with the colour at each triangle's centre.
cv::Mat facets(const cv::Mat& image, int cells, bool folds, Rng& rng) {
  // One pixel larger than the image, because insert rejects points on the far edge and the outer
  // nodes sit exactly at cols and rows.
  cv::Subdiv2D subdivision(cv::Rect(0, 0, image.cols + 1, image.rows + 1));
  const float cw = static_cast<float>(image.cols) / cells, ch = static_cast<float>(image.rows) / cells;
  for (int gy = 0; gy <= cells; ++gy) {
    for (int gx = 0; gx <= cells; ++gx) {
      // Border nodes stay put and draw no random numbers, so the mesh reaches the picture's edges.
      // Inner nodes move by at most 0.4 of a cell, too little to swap places with a neighbour.
      const bool border = gx == 0 || gy == 0 || gx == cells || gy == cells;
      const float jx = border ? 0 : static_cast<float>(rng.uniform(-0.4, 0.4)) * cw;
      const float jy = border ? 0 : static_cast<float>(rng.uniform(-0.4, 0.4)) * ch;
      subdivision.insert(cv::Point2f(std::min<float>(gx * cw + jx, image.cols), std::min<float>(gy * ch + jy, image.rows)));
    }
  }
  std::vector<cv::Vec6f> triangles;
  subdivision.getTriangleList(triangles);
  cv::Mat out(image.size(), image.type(), cv::Scalar(0, 0, 0));
  int index = 0;
  for (const auto& t : triangles) {
    const std::vector<cv::Point> corners{{cvRound(t[0]), cvRound(t[1])}, {cvRound(t[2]), cvRound(t[3])},
                                         {cvRound(t[4]), cvRound(t[5])}};
    const cv::Point centre((corners[0] + corners[1] + corners[2]) / 3);
    if (centre.x < 0 || centre.y < 0 || centre.x >= image.cols || centre.y >= image.rows) continue;
    cv::Vec3b colour = image.at<cv::Vec3b>(centre);
    if (folds) {
      const double shade = (index++ % 2 == 0) ? 1.12 : 0.86;
      for (int c = 0; c < 3; ++c) colour[c] = cv::saturate_cast<uchar>(colour[c] * shade);
    }
    cv::fillConvexPoly(out, corners, cv::Scalar(colour[0], colour[1], colour[2]), cv::LINE_8);
    if (folds) cv::polylines(out, corners, true, cv::Scalar(colour[0], colour[1], colour[2]) * 0.7, 1, cv::LINE_AA);
  }
  return out;
}

cv::Mat enhance(const cv::Mat& image, Rng&) {
  cv::Mat soft, out;
  cv::GaussianBlur(image, soft, cv::Size(0, 0), 2.0);
  // The weights add up to 1, so flat areas keep their value, while 120 over a blurred 100 becomes
  // 130.
  cv::addWeighted(image, 1.5, soft, -0.5, 0, out);  // unsharp mask
  return saturate(out, 1.15);
}

cv::Mat anime(const cv::Mat& image, Rng&) {
  cv::Mat smooth;
  cv::bilateralFilter(image, smooth, 7, 60, 7);
  cv::Mat out = posterize(saturate(smooth, 1.35, 1.08), 6);
  out.setTo(cv::Scalar(60, 40, 40), edges(image, 40, 110, 1));
  return out;
}

cv::Mat photographic(const cv::Mat& image, Rng& rng) {
  cv::Mat soft;
  cv::GaussianBlur(image, soft, cv::Size(0, 0), 1.0);
  return grain(vignette(saturate(soft, 0.9), 0.35), 3.0, rng);
}

cv::Mat digital_art(const cv::Mat& image, Rng&) { return bloom(saturate(image, 1.6, 1.05), 170, 0.6); }

cv::Mat comic_book(const cv::Mat& image, Rng&) {
  cv::Mat out = posterize(saturate(image, 1.5), 4);
  // Halftone dots in the shadows.
  const int cell = std::max(4, scaled(image, 0.012));
  cv::Mat gray;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  for (int y = cell / 2; y < image.rows; y += cell) {
    // Every second row starts half a cell further in. With a cell of 9, y runs 4, 13, 22 and the
    // offset is 0, 4, 0.
    for (int x = (y / cell % 2) * cell / 2; x < image.cols; x += cell) {
      const int darkness = 255 - gray.at<uchar>(y, x);
      // The radius grows with darkness: a cell of 9 gives 1 at 120 and 3 at 255.
      if (darkness > 110) cv::circle(out, {x, y}, std::max(1, cell * darkness / 600), cv::Scalar(20, 20, 20), cv::FILLED);
    }
  }
  out.setTo(cv::Scalar(10, 10, 10), edges(image, 30, 90, std::max(2, scaled(image, 0.005))));
  return out;
}

cv::Mat fantasy_art(const cv::Mat& image, Rng& rng) {
  cv::Mat out = bloom(grade(saturate(image, 1.3), {0.12f, 0.0f, 0.06f}, {0.0f, 0.04f, 0.08f}), 150, 0.8);
  const int sparkles = image.cols * image.rows / 3000;
  for (int i = 0; i < sparkles; ++i) {
    const cv::Point p(rng.integer(0, image.cols - 1), rng.integer(0, image.rows - 1));
    const int r = rng.integer(1, std::max(2, scaled(image, 0.01)));
    cv::line(out, p - cv::Point(r * 2, 0), p + cv::Point(r * 2, 0), cv::Scalar(255, 235, 250), 1, cv::LINE_AA);
    cv::line(out, p - cv::Point(0, r * 2), p + cv::Point(0, r * 2), cv::Scalar(255, 235, 250), 1, cv::LINE_AA);
  }
  return out;
}

cv::Mat analog_film(const cv::Mat& image, Rng& rng) {
  cv::Mat sepia;
  // Rows and columns are both in BGR order, the order in which cv::transform meets the channels.
  const cv::Matx33f kernel(0.131f, 0.534f, 0.272f, 0.168f, 0.686f, 0.349f, 0.189f, 0.769f, 0.393f);
  cv::transform(image, sepia, kernel);
  cv::Mat faded;
  cv::addWeighted(sepia, 0.75, image, 0.25, 18, faded);  // lifted blacks
  return grain(vignette(faded, 0.6), 12.0, rng);
}

cv::Mat neon_punk(const cv::Mat& image, Rng&) {
  cv::Mat dark = saturate(image, 1.4, 0.45);
  cv::Mat lines = edges(image, 30, 90, std::max(1, scaled(image, 0.004)));
  cv::Mat neon(image.size(), CV_8UC3, cv::Scalar(0, 0, 0));
  neon.setTo(cv::Scalar(255, 60, 255), lines);
  // A view into neon, not a copy, so setTo recolours the lower lines in place. The subtraction
  // keeps the last row when the height is odd.
  cv::Mat lower = neon(cv::Rect(0, image.rows / 2, image.cols, image.rows - image.rows / 2));
  lower.setTo(cv::Scalar(255, 255, 40), lines(cv::Rect(0, image.rows / 2, image.cols, image.rows - image.rows / 2)));
  cv::Mat halo, out;
  cv::GaussianBlur(neon, halo, cv::Size(0, 0), scaled(image, 0.012));
  cv::addWeighted(dark, 1.0, halo, 2.2, 0, out);
  cv::add(out, neon, out);
  return out;
}

cv::Mat isometric(const cv::Mat& image, Rng& rng) {
  cv::Mat out(image.size(), image.type(), cv::Scalar(235, 228, 222));
  const int side = std::max(6, image.cols / 14);
  const int rise = side / 2;
  // Rows are painted from back to front, so nearer blocks cover the feet of those behind. The
  // loops start before the picture and run past it to fill the rims.
  for (int row = -2; row * rise < image.rows + side * 2; ++row) {
    for (int col = -1; col * side < image.cols + side; ++col) {
      // In C++ -1 % 2 is -1, so the shift of odd rows is tested against 0, not 1.
      const cv::Point top(col * side + (row % 2 != 0 ? side / 2 : 0), row * rise);
      const cv::Point sample(std::clamp(top.x, 0, image.cols - 1), std::clamp(top.y + rise, 0, image.rows - 1));
      const cv::Vec3b c = image.at<cv::Vec3b>(sample);
      // Dark places stand taller: at 1024 columns rise is 36, so a white sample gives 18 and a
      // black one between 18 and 54.
      const int height = rise / 2 + rng.integer(0, rise) * (255 - (c[0] + c[1] + c[2]) / 3) / 255;
      const cv::Point up(0, -height);
      const std::vector<cv::Point> lid{top + up, top + cv::Point(side / 2, rise / 2) + up, top + cv::Point(0, rise) + up,
                                       top + cv::Point(-side / 2, rise / 2) + up};
      const std::vector<cv::Point> left{lid[3], lid[2], top + cv::Point(0, rise), top + cv::Point(-side / 2, rise / 2)};
      const std::vector<cv::Point> right{lid[2], lid[1], top + cv::Point(side / 2, rise / 2), top + cv::Point(0, rise)};
      const cv::Scalar face(c[0], c[1], c[2]);
      cv::fillConvexPoly(out, left, face * 0.7, cv::LINE_AA);
      cv::fillConvexPoly(out, right, face * 0.5, cv::LINE_AA);
      cv::fillConvexPoly(out, lid, face * 1.1, cv::LINE_AA);
    }
  }
  return out;
}

cv::Mat low_poly(const cv::Mat& image, Rng& rng) { return facets(saturate(image, 1.1), 14, false, rng); }

cv::Mat origami(const cv::Mat& image, Rng& rng) {
  cv::Mat pale;
  cv::addWeighted(saturate(image, 0.8), 0.8, cv::Mat(image.size(), image.type(), cv::Scalar(240, 240, 240)), 0.2, 0, pale);
  return grain(facets(pale, 6, true, rng), 4.0, rng);
}

cv::Mat line_art(const cv::Mat& image, Rng&) {
  cv::Mat out(image.size(), image.type(), cv::Scalar(250, 250, 248));
  out.setTo(cv::Scalar(40, 40, 40), edges(image, 20, 60, 1));
  return out;
}

cv::Mat modeling_compound(const cv::Mat& image, Rng&) {
  cv::Mat blobby;
  cv::medianBlur(image, blobby, odd(std::max(3, scaled(image, 0.025))));
  // relief blurs brightness before lighting it, so the steps between posterized bands become
  // rounded ridges.
  return relief(posterize(saturate(blobby, 1.25), 7), 6.0, 0.05);
}

cv::Mat cinematic(const cv::Mat& image, Rng&) {
  cv::Mat out = bloom(grade(image, {0.08f, 0.03f, -0.04f}, {-0.06f, 0.01f, 0.07f}), 200, 0.5);
  // Each bar is an eighth of the height, 96 of 768 rows. Drawn after bloom, so no glow spills onto
  // the black.
  const int bar = image.rows / 8;
  out(cv::Rect(0, 0, image.cols, bar)).setTo(cv::Scalar(0, 0, 0));
  out(cv::Rect(0, image.rows - bar, image.cols, bar)).setTo(cv::Scalar(0, 0, 0));
  return out;
}

cv::Mat model_3d(const cv::Mat& image, Rng&) {
  cv::Mat smooth;
  cv::bilateralFilter(image, smooth, 9, 80, 9);
  return relief(saturate(smooth, 1.2), 14.0, 0.35);
}

cv::Mat pixel_art(const cv::Mat& image, Rng&) {
  const int block = std::max(2, image.cols / 64);
  cv::Mat small, out;
  cv::resize(image, small, cv::Size(std::max(1, image.cols / block), std::max(1, image.rows / block)), 0, 0,
             cv::INTER_AREA);
  // Colours are reduced at the small size, so each block stays one flat colour, and INTER_NEAREST
  // then keeps its borders hard.
  small = posterize(saturate(small, 1.3), 5);
  cv::resize(small, out, image.size(), 0, 0, cv::INTER_NEAREST);
  return out;
}

const std::map<std::string, Finish, std::less<>>& finishes() {
  // Built on first use. std::less<> allows a lookup by string_view without building a std::string.
  // A key added or renamed here needs the same change in style_preset_ids, which repeats the names
  // by hand.
  static const std::map<std::string, Finish, std::less<>> table{
      {"enhance", enhance},         {"anime", anime},
      {"photographic", photographic}, {"digital-art", digital_art},
      {"comic-book", comic_book},   {"fantasy-art", fantasy_art},
      {"analog-film", analog_film}, {"neon-punk", neon_punk},
      {"isometric", isometric},     {"low-poly", low_poly},
      {"origami", origami},         {"line-art", line_art},
      {"modeling-compound", modeling_compound}, {"cinematic", cinematic},
      {"3d-model", model_3d},       {"pixel-art", pixel_art},
  };
  return table;
}

}  // namespace

cv::Mat apply_style(std::string_view style, const cv::Mat& scene, Rng& rng) {
  const auto& table = finishes();
  const auto found = table.find(style);
  // An unknown or empty style gives an unfinished copy, so the result does not share pixels with
  // the caller's scene.
  return found == table.end() ? scene.clone() : found->second(scene, rng);
}

const std::vector<std::string>& style_preset_ids() {
  static const std::vector<std::string> ids{"enhance",    "anime",       "photographic", "digital-art",
                                            "comic-book", "fantasy-art", "analog-film",  "neon-punk",
                                            "isometric",  "low-poly",    "origami",      "line-art",
                                            "modeling-compound", "cinematic", "3d-model", "pixel-art"};
  return ids;
}

// Asks the table apply_style uses, not the id list, so true means that a finish exists.
bool is_style_preset(std::string_view id) { return finishes().find(id) != finishes().end(); }

}  // namespace quorvel::services
