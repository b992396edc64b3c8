// The offline painter: one picture at 512 × 512 and 1024 × 1024 for a light and a heavy
// style finish, without and with PNG encoding (what a txt2img answer costs the service).
#include <benchmark/benchmark.h>

#include "core/picture_codec.hpp"
#include "painting/renderer.hpp"

namespace {

using quorvel::services::RenderRequest;

// The picture is square, with its side taken from the benchmark's Arg. Prompt and style stay fixed
// across iterations.
RenderRequest request(const benchmark::State& state, const char* style) {
  RenderRequest r;
  r.prompt = "Stunning sunset over a futuristic city, with towering skyscrapers, golden hour lighting and dramatic clouds";
  r.negative_prompt = "blurry";
  r.style = style;
  r.seed = 42;
  r.width = r.height = static_cast<int>(state.range(0));
  return r;
}

void render(benchmark::State& state, const char* style, bool encode) {
  std::int64_t seed = 0;
  for (auto _ : state) {
    auto r = request(state, style);
    // Replaces the seed of 42 with 0, 1, 2 and so on, so the time is spread over different
    // pictures, and every benchmark starts from the same sequence.
    r.seed = seed++;
    auto picture = quorvel::services::render_picture(r);
    if (encode) {
      auto png = quorvel::services::encode_png(picture);
      benchmark::DoNotOptimize(png.data());
    }
    benchmark::DoNotOptimize(picture.data);
  }
  // The flag multiplies the pixels of one picture by the iterations and divides by the time: ten
  // 512 × 512 pictures in 2 s give 1,310,720 pixels/s.
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.range(0) * state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(render, enhance, "enhance", false)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
// Same style as the line above, so the difference between the two is the cost of encoding.
BENCHMARK_CAPTURE(render, enhance_png, "enhance", true)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, model_3d_png, "3d-model", true)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, anime_png, "anime", true)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
