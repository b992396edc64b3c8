// Build-time tool: turns the exported front end into a generated C++ source holding every
// file brotli-compressed plus a perfect-hash index over the paths.
//
//   quorvel_embed_assets <export dir> <out.cpp> <out.bin> <blob symbol> [brotli quality]
//
// A missing or empty export directory gives an empty table, so the host always builds.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "asset_table.hpp"

namespace fs = std::filesystem;
using quorvel::assets::build_perfect_hash;

namespace {

struct File {
  std::string key;
  fs::path path;
};

std::vector<File> list_export(const fs::path& root) {
  std::vector<File> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    std::string key = "/";
    key += fs::relative(it->path(), root).generic_string();
    files.push_back({std::move(key), it->path()});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  return files;
}

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// Pictures and fonts are compressed already: the highest qualities gain nothing on them and
// take seconds each, so they get a fast one.
int quality_for(const std::string& key, int quality) {
  for (const char* packed : {".png", ".jpg", ".jpeg", ".webp", ".gif", ".woff2", ".ico", ".mp3"}) {
    const std::string_view ext(packed);
    if (key.size() >= ext.size() && key.compare(key.size() - ext.size(), ext.size(), ext) == 0) {
      return std::min(quality, 4);
    }
  }
  return quality;
}

bool compress(const std::string& raw, int quality, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// Octal escapes are always three digits, so no following character can extend them.
std::string c_string_literal(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f || c == '?') {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string asm_path_literal(const std::string& path) {
  std::string out = "\\\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out.push_back(c);
  }
  return out + "\\\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: quorvel_embed_assets <export dir> <out.cpp> <out.bin> <symbol> [quality]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path out_cpp = argv[2];
  const fs::path out_bin = argv[3];
  const std::string symbol = argv[4];
  const int quality = argc > 5 ? std::stoi(argv[5]) : BROTLI_MAX_QUALITY;

  const std::vector<File> files = list_export(root);
  std::vector<std::string> keys;
  for (const File& f : files) keys.push_back(f.key);
  const auto index = build_perfect_hash(keys);

  std::ofstream blob(out_bin, std::ios::binary | std::ios::trunc);
  std::vector<quorvel::assets::AssetRecord> records(files.size());
  std::string all_keys;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string raw, packed;
    if (!read_file(files[i].path, raw)) {
      std::cerr << "quorvel_embed_assets: cannot read " << files[i].path << "\n";
      return 1;
    }
    if (!compress(raw, quality_for(files[i].key, quality), packed)) {
      std::cerr << "quorvel_embed_assets: cannot compress " << files[i].path << "\n";
      return 1;
    }
    blob.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    records[index.slot_of_key[i]] = {static_cast<std::uint32_t>(all_keys.size()),
                                     static_cast<std::uint32_t>(files[i].key.size()), offset,
                                     static_cast<std::uint32_t>(packed.size()),
                                     static_cast<std::uint32_t>(raw.size())};
    all_keys += files[i].key;
    offset += packed.size();
  }
  blob.close();
  if (!blob) {
    std::cerr << "quorvel_embed_assets: cannot write " << out_bin << "\n";
    return 1;
  }

  std::ofstream cpp(out_cpp, std::ios::trunc);
  cpp << "// Generated by quorvel_embed_assets from " << root.generic_string() << ": "
      << files.size() << " files. Do not edit.\n"
      << "#include \"asset_table.hpp\"\n\n";
  const std::string blob_symbol = "quorvel_asset_blob_" + symbol;
  if (offset > 0) {
    cpp << "__asm__(\".section .rodata\\n.balign 16\\n.global " << blob_symbol << "\\n" << blob_symbol
        << ":\\n.incbin " << asm_path_literal(fs::absolute(out_bin).generic_string())
        << "\\n.previous\\n\");\n"
        << "extern \"C\" const unsigned char " << blob_symbol << "[];\n\n";
  }
  cpp << "namespace quorvel::assets::embedded {\nnamespace {\n";
  cpp << "const AssetRecord kRecords[] = {\n";
  for (const auto& r : records) {
    cpp << "  {" << r.key_offset << "u, " << r.key_size << "u, " << r.data_offset << "ull, " << r.data_size
        << "u, " << r.raw_size << "u},\n";
  }
  if (records.empty()) cpp << "  {0, 0, 0, 0, 0},\n";
  cpp << "};\nconst std::uint32_t kSeeds[] = {";
  for (auto s : index.seeds) cpp << s << "u, ";
  if (index.seeds.empty()) cpp << "0";
  cpp << "};\nconst char kKeys[] =\n";
  for (std::size_t at = 0; at < all_keys.size(); at += 100) {
    cpp << "    " << c_string_literal(std::string_view(all_keys).substr(at, 100)) << "\n";
  }
  cpp << "    \"\";\n}  // namespace\n\n"
      << "const AssetTable& table() {\n"
      << "  static const AssetTable t{\n"
      << "      std::span<const AssetRecord>(kRecords, " << records.size() << "),\n"
      << "      std::span<const std::uint32_t>(kSeeds, " << index.seeds.size() << "),\n"
      << "      std::string_view(kKeys, " << all_keys.size() << "),\n"
      << "      std::span<const unsigned char>("
      << (offset > 0 ? blob_symbol : std::string("static_cast<const unsigned char*>(nullptr)")) << ", "
      << offset << "ull)};\n"
      << "  return t;\n}\n\n}  // namespace quorvel::assets::embedded\n";
  cpp.close();
  if (!cpp) {
    std::cerr << "quorvel_embed_assets: cannot write " << out_cpp << "\n";
    return 1;
  }
  return 0;
}
