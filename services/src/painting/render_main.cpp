// quorvel-render: paints one picture with the offline painter and writes it as PNG, so the
// front end's preview and example pictures are made by the same code the services run.
// Usage: quorvel-render --prompt TEXT [--negative TEXT] [--style ID] [--seed N]
//                       [--size WxH] [--steps N] [--out FILE.png]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "core/picture_codec.hpp"
#include "painting/renderer.hpp"

int main(int argc, char** argv) {
  using namespace quorvel::services;
  RenderRequest request;
  std::string out = "picture.png";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--prompt") request.prompt = value;
    else if (flag == "--negative") request.negative_prompt = value;
    else if (flag == "--style") request.style = value;
    else if (flag == "--seed") request.seed = std::stoll(value);
    else if (flag == "--steps") request.steps = std::stoi(value);
    else if (flag == "--out") out = value;
    else if (flag == "--size" && std::sscanf(value.c_str(), "%dx%d", &request.width, &request.height) == 2) continue;
    else {
      std::cerr << "quorvel-render: unknown option " << flag << "\n";
      return 2;
    }
  }
  if (request.width < 8 || request.height < 8 || request.width > 4096 || request.height > 4096) {
    std::cerr << "quorvel-render: --size must lie between 8x8 and 4096x4096\n";
    return 2;
  }
  const auto png = encode_png(render_picture(request));
  std::ofstream file(out, std::ios::binary);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!file) {
    std::cerr << "quorvel-render: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}
