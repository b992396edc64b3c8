/*
 * Reads a prompt into scene traits and paints the scene they describe with simple procedural
 * layers. Keyword and colour tables drive read_traits; compose_scene then calls the painting
 * helpers from back to front, each drawing over what is already there. Pixels are floating-point
 * B, G, R values that may rise above 1 while light is added and are capped at the end. One random
 * generator is passed through nearly all of it, so the order of the calls is part of the result: a
 * new draw shifts everything painted after it.
 */
#include "painting/scene.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace quorvel::services {

namespace {

using Colour = cv::Vec3f;  // B, G, R in 0..1

// A pointer to member ties each word list to the flag it sets, so read_traits can handle all of
// these traits in one loop.
struct Keywords {
  bool SceneTraits::*trait;
  std::vector<std::string_view> words;
};

// The words must be lower case, since they are compared with lowered text. A word may stand in
// several rows: "volcano" sets both mountains and fire.
const std::array<Keywords, 11> kKeywords{{
    {&SceneTraits::water, {"ocean", "sea", "river", "lake", "water", "beach", "wave", "harbor", "harbour", "pond",
                           "canal", "rapids", "fjord", "underwater", "海", "湖", "河", "水"}},
    {&SceneTraits::desert, {"desert", "dune", "sand", "wasteland", "canyon", "沙漠"}},
    {&SceneTraits::snow, {"snow", "winter", "ice", "frozen", "glacier", "arctic", "雪", "冰"}},
    {&SceneTraits::forest, {"forest", "tree", "jungle", "woods", "pine", "bamboo", "rainforest", "森林", "树", "竹"}},
    {&SceneTraits::city, {"city", "skyscraper", "building", "street", "town", "skyline", "urban", "cultural center",
                          "architect", "城市", "街"}},
    {&SceneTraits::mountains, {"mountain", "cliff", "peak", "hill", "valley", "volcano", "山"}},
    {&SceneTraits::flowers, {"flower", "bloom", "meadow", "field", "garden", "blossom", "tulip", "lavender", "花"}},
    {&SceneTraits::aurora, {"aurora", "northern lights", "极光"}},
    {&SceneTraits::still_life, {"cake", "bowl", "sushi", "platter", "chili", "food", "pizza", "bread", "dessert",
                                "fruit", "plate", "cup", "coffee", "ramen", "dumpling", "蛋糕", "美食", "碗"}},
    {&SceneTraits::tower, {"castle", "tower", "lighthouse", "statue", "temple", "pagoda", "robot", "king", "palace",
                           "城堡", "塔", "雕像"}},
    {&SceneTraits::fire, {"fire", "flame", "lava", "volcano", "dragon", "ember", "fiery", "火"}},
}};

// The order matters: accents are collected in table order, not in the order of the prompt, and the
// first one tints the horizon. Names match as word beginnings too, so "golden" also brings in
// gold.
const std::array<std::pair<std::string_view, Colour>, 24> kColours{{
    {"crimson", {0.24f, 0.08f, 0.86f}},   {"scarlet", {0.0f, 0.14f, 1.0f}},     {"red", {0.18f, 0.16f, 0.86f}},
    {"orange", {0.1f, 0.55f, 1.0f}},      {"gold", {0.2f, 0.78f, 1.0f}},        {"yellow", {0.2f, 0.9f, 1.0f}},
    {"emerald", {0.47f, 0.78f, 0.31f}},   {"green", {0.3f, 0.7f, 0.25f}},       {"teal", {0.5f, 0.5f, 0.0f}},
    {"turquoise", {0.82f, 0.88f, 0.25f}}, {"cyan", {0.95f, 0.9f, 0.2f}},        {"blue", {0.9f, 0.45f, 0.15f}},
    {"navy", {0.5f, 0.1f, 0.05f}},        {"indigo", {0.51f, 0.0f, 0.29f}},     {"violet", {0.93f, 0.51f, 0.93f}},
    {"purple", {0.6f, 0.2f, 0.55f}},      {"lavender", {0.98f, 0.75f, 0.8f}},   {"magenta", {0.9f, 0.1f, 0.9f}},
    {"pink", {0.8f, 0.6f, 1.0f}},         {"brown", {0.15f, 0.3f, 0.5f}},       {"chocolate", {0.12f, 0.25f, 0.45f}},
    {"silver", {0.78f, 0.76f, 0.75f}},    {"white", {0.96f, 0.96f, 0.96f}},     {"black", {0.08f, 0.08f, 0.08f}},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of UTF-8 text can be where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// English words match at the start of a word ("towering" names a tower, "overlooking" no king);
// Chinese ones anywhere.
bool mentions(const std::string& text, std::string_view word) {
  // Only the byte before a hit is checked, so "iceberg" counts as "ice". A byte of 0x80 or more
  // belongs to a multi-byte UTF-8 character and counts as a boundary, which lets a Chinese word
  // match right after another. A rejected hit moves the search on by one byte, so a later proper
  // one is still found.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const auto before = at == 0 ? ' ' : static_cast<unsigned char>(text[at - 1]);
    if (before >= 0x80 || !std::isalnum(before)) return true;
  }
  return false;
}

bool mentions_any(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](auto word) { return mentions(text, word); });
}

// Gives `a` at t = 0 and `b` at t = 1. t is not clamped, so callers keep it within that range.
Colour mix(const Colour& a, const Colour& b, float t) { return a * (1.0f - t) + b * t; }

cv::Scalar scalar(const Colour& c) { return {c[0], c[1], c[2]}; }

// Lays `colour` over the picture where `mask` (0..1) is set.
void paint_through(cv::Mat3f& picture, const cv::Mat1f& mask, const Colour& colour) {
  for (int y = 0; y < picture.rows; ++y) {
    auto* row = picture.ptr<Colour>(y);
    const auto* alpha = mask.ptr<float>(y);
    for (int x = 0; x < picture.cols; ++x) row[x] = mix(row[x], colour, alpha[x]);
  }
}

// The fade is eased at both ends: a quarter of the way down, the share of the bottom colour is
// 0.16, not 0.25. Rows below the horizon are filled with the bottom colour as well, so a ground
// ridge that dips under the horizon shows that colour and not the black the picture starts with.
void sky(cv::Mat3f& picture, int horizon, const Colour& top, const Colour& bottom) {
  for (int y = 0; y < picture.rows; ++y) {
    const float t = std::clamp(static_cast<float>(y) / std::max(1, horizon), 0.0f, 1.0f);
    picture.row(y).setTo(scalar(mix(top, bottom, t * t * (3 - 2 * t))));
  }
}

// A bright disc with a soft halo, added to the picture.
void glow(cv::Mat3f& picture, cv::Point2f centre, float radius, const Colour& colour, float halo) {
  for (int y = 0; y < picture.rows; ++y) {
    auto* row = picture.ptr<Colour>(y);
    for (int x = 0; x < picture.cols; ++x) {
      const float d = std::hypot(x - centre.x, y - centre.y);
      // The disc's edge fades over 1.5 pixels to avoid jagged steps. The halo falls to about a
      // third of its strength at 2.5 radii and is added, not mixed, so the sum may exceed 1 until
      // compose_scene caps it.
      const float core = std::clamp((radius - d) / 1.5f, 0.0f, 1.0f);
      const float light = halo * std::exp(-d / (radius * 2.5f));
      row[x] = mix(row[x], colour, core) + colour * light;
    }
  }
}

void stars(cv::Mat3f& picture, int horizon, Rng& rng) {
  // One star for every 700 pixels of sky: 512 columns above a horizon at row 300 give 219.
  const int count = picture.cols * horizon / 700;
  for (int i = 0; i < count; ++i) {
    const cv::Point p(rng.integer(0, picture.cols - 1), rng.integer(0, std::max(0, horizon - 1)));
    const float b = static_cast<float>(rng.uniform(0.4, 1.0));
    picture(p) = mix(picture(p), Colour(1.0f, 0.95f, 0.9f), b);
  }
}

// Draws three wavy curtains into a mask, starting near 25, 40 and 55 % of the way down the sky,
// then blurs the mask and paints one green through it.
void aurora(cv::Mat3f& picture, int horizon, Rng& rng) {
  cv::Mat1f mask(picture.size(), 0.0f);
  const double phase = rng.uniform(0, 6.28), wave = rng.uniform(1.5, 3.5);
  for (int band = 0; band < 3; ++band) {
    const double base = horizon * (0.25 + 0.15 * band);
    for (int x = 0; x < picture.cols; ++x) {
      const double u = static_cast<double>(x) / picture.cols;
      const int top = static_cast<int>(base + horizon * 0.12 * std::sin(u * wave * 6.28 + phase + band));
      const int length = static_cast<int>(horizon * (0.2 + 0.1 * std::sin(u * 9 + band)));
      // Each column is strongest at its top, 0.55, and fades to nothing over its length. Taking
      // the maximum keeps overlapping bands from adding up. The loop runs only when the length is
      // at least 1, so the division cannot be by zero.
      for (int y = std::max(0, top); y < std::min(horizon, top + length); ++y) {
        mask(y, x) = std::max(mask(y, x), static_cast<float>(0.55 * (1.0 - double(y - top) / length)));
      }
    }
  }
  // An empty kernel size makes OpenCV derive it from the sigma, which grows with the width so that
  // the softness looks alike at any size.
  cv::GaussianBlur(mask, mask, cv::Size(0, 0), std::max(2.0, picture.cols / 120.0));
  paint_through(picture, mask, Colour(0.55f, 1.0f, 0.35f));
}

// Each cloud is a cluster of 3 to 7 flat ellipses in a shared mask, and the blur afterwards melts
// them together. 20 steps give 5 clouds, 150 give 18. Centres may lie up to a tenth of the width
// outside the frame, so clouds can be cut by its edges.
void clouds(cv::Mat3f& picture, int horizon, int steps, const Colour& colour, Rng& rng) {
  cv::Mat1f mask(picture.size(), 0.0f);
  const int count = 3 + steps / 10;
  for (int i = 0; i < count; ++i) {
    const cv::Point centre(rng.integer(-picture.cols / 10, picture.cols * 11 / 10),
                           static_cast<int>(horizon * rng.uniform(0.1, 0.75)));
    const int puffs = rng.integer(3, 7);
    const int size = static_cast<int>(picture.cols * rng.uniform(0.04, 0.09));
    for (int p = 0; p < puffs; ++p) {
      const cv::Point offset(rng.integer(-size * 2, size * 2), rng.integer(-size / 2, size / 3));
      cv::ellipse(mask, centre + offset, cv::Size(size * 3 / 2, size * 2 / 3), 0, 0, 360,
                  cv::Scalar(rng.uniform(0.5, 0.85)), cv::FILLED, cv::LINE_AA);
    }
  }
  cv::GaussianBlur(mask, mask, cv::Size(0, 0), std::max(1.5, picture.cols / 90.0));
  paint_through(picture, mask, colour);
}

// Heights of a ridge across the picture by midpoint displacement.
std::vector<float> ridge(int width, float base, float roughness, int detail, Rng& rng) {
  // A power of two lets the step halve cleanly down to 1. Detail 5 makes 32 segments; values above
  // 10 are held at 1024.
  const int segments = 1 << std::clamp(detail, 3, 10);
  std::vector<float> points(segments + 1, base);
  points.front() = base + static_cast<float>(rng.uniform(-1, 1)) * roughness;
  points.back() = base + static_cast<float>(rng.uniform(-1, 1)) * roughness;
  // Every pass sets the points midway between those already set, so the coarse passes must come
  // first. The random shift shrinks with the square root of the scale: full roughness, then 0.71,
  // then 0.5 of it, which gives large shapes with finer and finer jags.
  for (int step = segments / 2, scale = 1; step >= 1; step /= 2, scale *= 2) {
    for (int i = step; i < segments; i += 2 * step) {
      points[i] = (points[i - step] + points[i + step]) / 2 +
                  static_cast<float>(rng.uniform(-1, 1)) * roughness / static_cast<float>(std::sqrt(scale));
    }
  }
  std::vector<float> heights(width);
  for (int x = 0; x < width; ++x) {
    const float at = static_cast<float>(x) * segments / std::max(1, width - 1);
    // In the last column `at` equals the number of segments; holding i one below keeps points[i +
    // 1] inside the array.
    const int i = std::min(segments - 1, static_cast<int>(at));
    heights[x] = points[i] + (points[i + 1] - points[i]) * (at - i);
  }
  return heights;
}

// Needs one height for each column. A height above the frame starts at row 0, and one at or below
// `bottom` paints nothing. The gradient is measured from each column's own start, so the top
// colour follows the ridge line.
void fill_below(cv::Mat3f& picture, const std::vector<float>& heights, int bottom, const Colour& top_colour,
                const Colour& bottom_colour) {
  for (int x = 0; x < picture.cols; ++x) {
    const int start = std::max(0, static_cast<int>(heights[x]));
    for (int y = start; y < std::min(bottom, picture.rows); ++y) {
      const float t = static_cast<float>(y - start) / std::max(1, bottom - start);
      picture(y, x) = mix(top_colour, bottom_colour, t);
    }
  }
}

// Paints a paler, possibly taller row of buildings first and a darker one over it, which gives
// depth. The first building may begin up to 20 pixels left of the frame, so the row does not start
// flush with the edge.
void city(cv::Mat3f& picture, int horizon, bool night, const Colour& body, Rng& rng) {
  for (int layer = 0; layer < 2; ++layer) {
    const Colour shade = layer == 0 ? mix(body, Colour(0.6f, 0.5f, 0.45f), 0.35f) : body;
    for (int x = -rng.integer(0, 20); x < picture.cols;) {
      const int w = static_cast<int>(picture.cols * rng.uniform(0.03, 0.08));
      const int h = static_cast<int>(horizon * rng.uniform(0.12, layer == 0 ? 0.5 : 0.38));
      const cv::Rect block(x, horizon - h, w, h + 1);
      cv::rectangle(picture, block, scalar(shade), cv::FILLED);
      // Windows are one cell wide with one cell between them. A building 30 pixels wide has cells
      // of 5 and three window columns, at 2, 12 and 22 pixels from its left side.
      const int cell = std::max(3, w / 6);
      for (int wy = block.y + cell; wy < horizon - cell; wy += cell * 2) {
        for (int wx = block.x + cell / 2; wx < block.x + w - cell; wx += cell * 2) {
          if (!rng.chance(night ? 0.55 : 0.25)) continue;
          const Colour lit = night ? Colour(0.45f, 0.85f, 1.0f) : Colour(0.85f, 0.8f, 0.7f);
          cv::rectangle(picture, cv::Rect(wx, wy, cell, cell), scalar(lit), cv::FILLED);
        }
      }
      x += w + rng.integer(0, w / 3);
    }
  }
}

void tree(cv::Mat3f& picture, cv::Point foot, int height, const Colour& colour) {
  // Three overlapping triangles, each lower and wider than the last. For a height of 120 the tips
  // lie 120, 90 and 60 pixels above the foot, the bases 60, 30 and 0, and the half widths are 20,
  // 28 and 36. The trunk is drawn last, over the lowest triangle.
  const int width = height / 3;
  for (int tier = 0; tier < 3; ++tier) {
    const int top = foot.y - height + tier * height / 4;
    const int base = top + height / 2;
    const int half = width / 2 + tier * width / 5;
    const std::vector<cv::Point> triangle{{foot.x, top}, {foot.x - half, base}, {foot.x + half, base}};
    cv::fillConvexPoly(picture, triangle, scalar(colour), cv::LINE_AA);
  }
  cv::rectangle(picture, cv::Rect(foot.x - std::max(1, width / 10), foot.y - height / 8, std::max(2, width / 5),
                                  height / 8),
                scalar(colour * 0.6f), cv::FILLED);
}

void tower(cv::Mat3f& picture, int horizon, bool night, const Colour& colour, Rng& rng) {
  const int w = static_cast<int>(picture.cols * rng.uniform(0.07, 0.12));
  const int h = static_cast<int>(horizon * rng.uniform(0.45, 0.7));
  const int x = static_cast<int>(picture.cols * rng.uniform(0.3, 0.62));
  // Two rows reach past the horizon so that no gap shows where the tower meets the ground, which
  // is painted later.
  cv::rectangle(picture, cv::Rect(x, horizon - h, w, h + 2), scalar(colour), cv::FILLED);
  const int merlon = std::max(2, w / 5);
  // Stepping by two leaves gaps between the battlements: a tower 50 pixels wide gets them at
  // offsets 0, 20 and 40.
  for (int i = 0; i < 5; i += 2) {
    cv::rectangle(picture, cv::Rect(x + i * merlon, horizon - h - merlon, merlon, merlon), scalar(colour), cv::FILLED);
  }
  for (int side : {-1, 1}) {
    const int wing = w * 3 / 2, wing_h = h / 2;
    const int wx = side < 0 ? x - wing : x + w;
    cv::rectangle(picture, cv::Rect(wx, horizon - wing_h, wing, wing_h + 2), scalar(colour * 0.85f), cv::FILLED);
  }
  const Colour window = night ? Colour(0.4f, 0.85f, 1.0f) : Colour(0.25f, 0.25f, 0.3f);
  cv::rectangle(picture, cv::Rect(x + w * 2 / 5, horizon - h * 3 / 4, std::max(2, w / 5), std::max(3, h / 8)),
                scalar(window), cv::FILLED);
}

void water(cv::Mat3f& picture, int horizon, const Colour& tint, Rng& rng) {
  for (int y = horizon; y < picture.rows; ++y) {
    // Reflects the rows above the horizon at half height: with the horizon at 300, row 310 copies
    // row 279. Once the top is reached, row 0 repeats. Whatever should be mirrored must therefore
    // be painted before this runs. The tint grows from 25 % at the horizon to nearly 70 % at the
    // bottom.
    const int mirrored = std::max(0, horizon - (y - horizon) * 2 - 1);
    const float depth = static_cast<float>(y - horizon) / std::max(1, picture.rows - horizon);
    const float ripple = static_cast<float>(0.08 * std::sin(y * 0.9 + rng.uniform(0, 0.6)));
    for (int x = 0; x < picture.cols; ++x) {
      const Colour reflected = picture(mirrored, x) * (0.75f + ripple);
      picture(y, x) = mix(reflected, tint, 0.25f + 0.45f * depth);
    }
  }
}

void dunes(cv::Mat3f& picture, int horizon, int detail, Rng& rng) {
  const Colour sand(0.45f, 0.7f, 0.92f), shade(0.3f, 0.48f, 0.75f);
  // Four ridges from far to near, each covering the lower part of the one before. With the horizon
  // at 280 in a picture 480 high, they sit around rows 280, 324, 369 and 413.
  for (int layer = 0; layer < 4; ++layer) {
    const float base = horizon + (picture.rows - horizon) * layer / 4.5f;
    auto heights = ridge(picture.cols, base, (picture.rows - horizon) * 0.12f, detail, rng);
    fill_below(picture, heights, picture.rows, mix(sand, shade, 0.15f * layer), mix(sand, shade, 0.5f));
  }
}

// Paints the ground when there is neither water nor desert. Snow decides the colour before fire,
// and fire before grass; night then darkens whichever was chosen.
void meadow(cv::Mat3f& picture, int horizon, const SceneTraits& traits, int steps, Rng& rng) {
  const bool snow = traits.snow, flowers = traits.flowers;
  const auto& accents = traits.accents;
  // Snow, scorched earth or grass.
  Colour near = snow ? Colour(0.95f, 0.93f, 0.9f)
                     : traits.fire ? Colour(0.06f, 0.08f, 0.16f) : Colour(0.2f, 0.55f, 0.25f);
  Colour far = snow ? Colour(0.92f, 0.85f, 0.8f)
                    : traits.fire ? Colour(0.12f, 0.15f, 0.28f) : Colour(0.35f, 0.65f, 0.45f);
  if (traits.light == Light::Night) {  // moonlit: dark and blue
    near = mix(near * 0.35f, Colour(0.3f, 0.15f, 0.1f), 0.3f);
    far = mix(far * 0.45f, Colour(0.35f, 0.2f, 0.12f), 0.3f);
  }
  auto heights = ridge(picture.cols, static_cast<float>(horizon), (picture.rows - horizon) * 0.05f, 6, rng);
  fill_below(picture, heights, picture.rows, far, near);
  if (!flowers) return;
  const std::vector<Colour> petals =
      accents.empty() ? std::vector<Colour>{{0.3f, 0.3f, 0.95f}, {0.2f, 0.85f, 1.0f}, {0.85f, 0.6f, 1.0f}} : accents;
  // More steps mean denser flowers: one per 360 pixels of ground at 20 steps, one per 100 at 150.
  const int count = picture.cols * (picture.rows - horizon) / std::max(60, 400 - steps * 2);
  for (int i = 0; i < count; ++i) {
    // The power favours the foreground: a draw of 0.5 becomes a depth of 0.62. Depth sets both the
    // row and the radius, so flowers grow towards the viewer.
    const float depth = static_cast<float>(std::pow(rng.uniform(), 0.7));
    const int y = horizon + static_cast<int>(depth * (picture.rows - horizon - 1));
    const int r = std::max(1, static_cast<int>(depth * picture.cols / 90.0));
    cv::circle(picture, cv::Point(rng.integer(0, picture.cols - 1), y), r,
               scalar(petals[static_cast<std::size_t>(rng.integer(0, static_cast<int>(petals.size()) - 1))]),
               cv::FILLED, cv::LINE_AA);
  }
}

// Fills the whole frame with wood grain seen from above, then stacks shadow, plate, inner plate,
// food and garnish in that order.
void still_life(cv::Mat3f& picture, const std::vector<Colour>& accents, Rng& rng) {
  const Colour wood(0.22f, 0.38f, 0.6f);
  for (int y = 0; y < picture.rows; ++y) {
    const float grain = static_cast<float>(0.06 * std::sin(y * 0.35) + 0.04 * std::sin(y * 0.07 + 1.3));
    picture.row(y).setTo(scalar(wood * (0.9f + grain)));
  }
  const cv::Point centre(picture.cols / 2 + rng.integer(-picture.cols / 12, picture.cols / 12),
                         picture.rows / 2 + rng.integer(-picture.rows / 12, picture.rows / 12));
  const int radius = std::min(picture.cols, picture.rows) * 2 / 5;
  cv::circle(picture, centre + cv::Point(radius / 12, radius / 10), radius, scalar(wood * 0.55f), cv::FILLED,
             cv::LINE_AA);
  cv::circle(picture, centre, radius, cv::Scalar(0.93, 0.94, 0.95), cv::FILLED, cv::LINE_AA);
  cv::circle(picture, centre, radius * 4 / 5, cv::Scalar(0.86, 0.88, 0.9), cv::FILLED, cv::LINE_AA);
  const std::vector<Colour> foods = accents.empty()
                                        ? std::vector<Colour>{{0.15f, 0.35f, 0.7f}, {0.2f, 0.5f, 0.95f},
                                                              {0.25f, 0.65f, 0.3f}, {0.5f, 0.55f, 0.95f}}
                                        : accents;
  const int pieces = rng.integer(5, 9);
  for (int i = 0; i < pieces; ++i) {
    // Pieces stay on the inner plate: a centre at most 0.45 of the radius out plus a size of at
    // most 0.24 ends at 0.69, inside its 0.8.
    const double angle = rng.uniform(0, 6.283), distance = rng.uniform(0, radius * 0.45);
    const cv::Point at(centre.x + static_cast<int>(distance * std::cos(angle)),
                       centre.y + static_cast<int>(distance * std::sin(angle)));
    const int r = static_cast<int>(radius * rng.uniform(0.12, 0.24));
    const Colour c = foods[static_cast<std::size_t>(i) % foods.size()];
    cv::circle(picture, at, r, scalar(c), cv::FILLED, cv::LINE_AA);
    cv::circle(picture, at - cv::Point(r / 3, r / 3), std::max(1, r / 4), scalar(mix(c, Colour(1, 1, 1), 0.5f)),
               cv::FILLED, cv::LINE_AA);
  }
  for (int i = 0; i < pieces * 4; ++i) {
    const double angle = rng.uniform(0, 6.283), distance = rng.uniform(0, radius * 0.6);
    cv::circle(picture,
               cv::Point(centre.x + static_cast<int>(distance * std::cos(angle)),
                         centre.y + static_cast<int>(distance * std::sin(angle))),
               std::max(1, radius / 40), cv::Scalar(0.2, 0.6, 0.2), cv::FILLED, cv::LINE_AA);
  }
}

// Adds a red glow that starts at nothing halfway down and is strongest at the bottom, then
// scatters one spark per 2500 pixels over the lower three quarters. The sums can pass 1, so this
// must run before the final cap.
void embers(cv::Mat3f& picture, Rng& rng) {
  for (int y = picture.rows / 2; y < picture.rows; ++y) {
    const float t = static_cast<float>(y - picture.rows / 2) / (picture.rows / 2.0f);
    picture.row(y) += cv::Scalar(0.0, 0.12 * t, 0.35 * t);
  }
  const int count = picture.cols * picture.rows / 2500;
  for (int i = 0; i < count; ++i) {
    cv::circle(picture, cv::Point(rng.integer(0, picture.cols - 1), rng.integer(picture.rows / 4, picture.rows - 1)),
               rng.integer(1, 2), cv::Scalar(0.3, 0.75, 1.0), cv::FILLED, cv::LINE_AA);
  }
}

void haze(cv::Mat3f& picture, int horizon, const Colour& colour) {
  for (int y = 0; y < picture.rows; ++y) {
    // The veil is strongest at the horizon, 45 %, and drops to about 17 % a quarter of the
    // picture's height away.
    const float d = std::abs(static_cast<float>(y - horizon)) / (picture.rows * 0.25f);
    picture.row(y) = picture.row(y) * (1.0 - 0.45 * std::exp(-d * d)) + scalar(colour * 0.45f * std::exp(-d * d));
  }
}

}  // namespace

std::uint64_t picture_fingerprint(const RenderRequest& request) {
  std::uint64_t hash = 1469598103934665603ull;
  auto feed = [&](std::string_view text) {
    // Each byte is mixed in by xor and then multiplied, with the product wrapping at 64 bits. The
    // separator byte cannot occur in valid UTF-8, so "ab" with "c" and "a" with "bc" hash
    // differently. Size and steps are left out: they change the picture without changing where the
    // random sequence starts.
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;  // field separator
  };
  feed(request.prompt);
  feed(request.negative_prompt);
  feed(std::to_string(request.seed));
  feed(request.style);
  return hash;
}

SceneTraits read_traits(std::string_view prompt, std::string_view negative_prompt, Rng& rng) {
  const auto text = lower(prompt);
  const auto avoid = lower(negative_prompt);
  SceneTraits traits;
  // A trait needs one of its words in the prompt and none of them in the negative prompt. The
  // whole group counts: "lake" with "ocean" in the negative prompt paints no water.
  for (const auto& [trait, words] : kKeywords) {
    traits.*trait = std::any_of(words.begin(), words.end(), [&](auto w) { return mentions(text, w); }) &&
                    !std::any_of(words.begin(), words.end(), [&](auto w) { return mentions(avoid, w); });
  }
  // Night is tested first, so "stars at sunset" is a night scene. The negative prompt has no say
  // in the light.
  if (mentions_any(text, {"night", "moon", "star", "aurora", "neon", "midnight", "dark", "夜", "月", "星"})) {
    traits.light = Light::Night;
  } else if (mentions_any(text, {"sunset", "sunrise", "dusk", "dawn", "golden hour", "evening", "夕阳", "日落", "黄昏"})) {
    traits.light = Light::Sunset;
  }
  traits.mist = mentions_any(text, {"mist", "fog", "ethereal", "haze", "雾"});
  // The chance is drawn only when neither text settles the matter.
  traits.clouds = !mentions_any(avoid, {"cloud"}) && (mentions_any(text, {"cloud", "sky", "云"}) || rng.chance(0.7));
  for (const auto& [name, colour] : kColours) {
    if (mentions(text, name) && !mentions(avoid, name)) traits.accents.push_back(colour);
  }
  // A prompt that names no place still gets one, chosen by the seed.
  const bool has_place = traits.water || traits.desert || traits.snow || traits.forest || traits.city ||
                         traits.mountains || traits.flowers || traits.still_life;
  if (!has_place) {
    traits.mountains = true;
    traits.water = rng.chance(0.4);
    traits.forest = !traits.water && rng.chance(0.5);
  }
  return traits;
}

// Paints from the far sky to the near ground, with each step relying on the earlier ones. Haze
// follows the mountains and buildings it veils, water comes after everything it mirrors, and trees
// and embers lie on top of the ground.
cv::Mat3f compose_scene(const SceneTraits& traits, int width, int height, int steps, Rng& rng) {
  cv::Mat3f picture(height, width, Colour(0, 0, 0));
  const std::vector<Colour>& accents = traits.accents;
  // A still life takes over the whole picture; all landscape traits are ignored, and the cap at
  // the end is not applied.
  if (traits.still_life) {
    still_life(picture, accents, rng);
    return picture;
  }
  const bool night = traits.light == Light::Night;
  Colour top, horizon_colour, sun;
  switch (traits.light) {
    case Light::Day: top = {0.85f, 0.55f, 0.25f}, horizon_colour = {0.95f, 0.87f, 0.75f}, sun = {0.85f, 0.97f, 1.0f};
      break;
    case Light::Sunset: top = {0.45f, 0.22f, 0.3f}, horizon_colour = {0.35f, 0.62f, 1.0f}, sun = {0.55f, 0.88f, 1.0f};
      break;
    case Light::Night: top = {0.18f, 0.06f, 0.03f}, horizon_colour = {0.42f, 0.22f, 0.14f}, sun = {0.9f, 0.95f, 0.95f};
      break;
  }
  if (traits.desert) horizon_colour = mix(horizon_colour, Colour(0.55f, 0.8f, 1.0f), 0.35f);
  if (!accents.empty()) horizon_colour = mix(horizon_colour, accents.front(), 0.3f);

  const int horizon = static_cast<int>(height * rng.uniform(0.5, 0.64));
  const int detail = 5 + steps / 25;
  sky(picture, horizon, top, horizon_colour);
  if (night) stars(picture, horizon, rng);
  if (traits.aurora) aurora(picture, horizon, rng);
  // At sunset the sun always hangs just above the horizon, at 82 % of the way down the sky, and is
  // larger; otherwise its height is drawn at random.
  const float low = traits.light == Light::Sunset ? 0.82f : static_cast<float>(rng.uniform(0.2, 0.5));
  glow(picture, cv::Point2f(static_cast<float>(width * rng.uniform(0.2, 0.8)), horizon * low),
       static_cast<float>(width * (traits.light == Light::Sunset ? 0.08 : 0.045)), sun, night ? 0.25f : 0.45f);
  if (traits.clouds) {
    const Colour cloud = night ? Colour(0.35f, 0.3f, 0.3f)
                               : traits.light == Light::Sunset ? Colour(0.55f, 0.6f, 0.95f) : Colour(1, 1, 1);
    clouds(picture, horizon, steps, cloud, rng);
  }
  const Colour land = night ? Colour(0.2f, 0.12f, 0.1f)
                            : traits.snow ? Colour(0.85f, 0.8f, 0.75f) : Colour(0.45f, 0.4f, 0.35f);
  if (traits.mountains || traits.snow) {
    for (int layer = 0; layer < 3; ++layer) {
      // Nearer ranges start lower and take on more of the land's own colour: 52, 68 and 85 % for
      // the three layers. The remainder is horizon colour, which makes the far range look pale.
      const float depth = (layer + 1) / 3.0f;
      auto heights = ridge(width, horizon - height * (0.32f - 0.08f * layer), height * 0.12f, detail, rng);
      const Colour rock = mix(horizon_colour, land, 0.35f + 0.5f * depth);
      fill_below(picture, heights, horizon, traits.snow ? mix(rock, Colour(1, 1, 1), 0.5f) : rock, rock * 0.85f);
    }
  }
  if (traits.city) city(picture, horizon, night, night ? Colour(0.16f, 0.1f, 0.08f) : Colour(0.42f, 0.38f, 0.36f), rng);
  if (traits.tower) tower(picture, horizon, night, night ? Colour(0.14f, 0.1f, 0.1f) : Colour(0.35f, 0.35f, 0.38f), rng);
  if (traits.mist) haze(picture, horizon, horizon_colour);

  // One ground only: water wins over desert, and desert over meadow. Flowers are painted by the
  // meadow alone, so they do not appear beside water or dunes.
  if (traits.water) {
    water(picture, horizon, night ? Colour(0.3f, 0.12f, 0.05f) : Colour(0.6f, 0.4f, 0.15f), rng);
  } else if (traits.desert) {
    dunes(picture, horizon, detail, rng);
  } else {
    meadow(picture, horizon, traits, steps, rng);
  }
  if (traits.forest) {
    const Colour needles = night ? Colour(0.1f, 0.14f, 0.08f)
                                 : traits.snow ? Colour(0.3f, 0.38f, 0.25f) : Colour(0.18f, 0.35f, 0.15f);
    const int count = 10 + steps / 4;
    for (int i = 0; i < count; ++i) {
      // Trees go from far to near, so nearer ones overlap the rest. Squaring the depth crowds them
      // towards the horizon: at 0.5 the foot is 22.5 % of the way down the ground and the tree
      // about 17 % of the picture's height.
      const float depth = static_cast<float>(i) / count;
      const int foot = horizon + static_cast<int>(depth * depth * (height - horizon) * 0.9f);
      const int size = static_cast<int>(height * (0.08 + 0.35 * depth * depth));
      // The nearer half of the trees stands in the outer fifths of the width, which keeps the
      // middle of the view open.
      const bool edge = depth > 0.5f;
      const int x = edge ? (rng.chance(0.5) ? rng.integer(0, width / 5) : rng.integer(width * 4 / 5, width - 1))
                         : rng.integer(0, width - 1);
      tree(picture, cv::Point(x, foot), size, mix(needles, horizon_colour, 0.4f * (1 - depth)));
    }
  }
  if (traits.fire) embers(picture, rng);
  // Halo and embers add light, so each channel is brought back to at most 1 here, the range the
  // Colour type promises.
  cv::min(picture, cv::Scalar(1, 1, 1), picture);
  return picture;
}

}  // namespace quorvel::services
