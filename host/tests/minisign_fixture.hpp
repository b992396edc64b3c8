// Keys and signatures made by the real minisign tool in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::test {

inline std::string to_base64(const std::string& bytes) {
  // The length macro counts the closing NUL that sodium writes, so three bytes need 5 characters
  // here; the resize below cuts the text back to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}


// A missing file gives an empty string and no error.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the minisign tool reads it.
inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Owns a temporary folder with keys, signed files and signatures, and removes it at the end. Call
// generate for a name before sign, which reads that name's secret key file.
class MinisignKeys {
 public:
  explicit MinisignKeys(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() / ("quorvel-minisign-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~MinisignKeys() { std::filesystem::remove_all(dir_); }

  // Makes a key pair "<name>.pub" / "<name>.key"; returns the public key file's text.
  std::string generate(const std::string& name) {
    // "-W" makes a key without a password, so the tool does not stop to ask for one; "-f" lets it
    // replace existing files.
    run("minisign -G -W -f -p " + path(name + ".pub") + " -s " + path(name + ".key") + " >/dev/null 2>&1");
    return read_file(dir_ / (name + ".pub"));
  }

  // Signs `data` (written to `file`) with key `name`; returns the .minisig text.
  std::string sign(const std::string& name, const std::string& file, const std::string& data,
                   const std::string& trusted_comment, bool legacy = false) {
    write_file(dir_ / file, data);
    // "-l" asks for the legacy format, which signs the file's bytes directly and not their hash.
    // The trusted comment is put between single quotes for the shell, so it must not contain one.
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + path(name + ".key") + " -m " + path(file) +
        " -x " + path(file + ".minisig") + " -t '" + trusted_comment + "' >/dev/null 2>&1");
    return read_file(dir_ / (file + ".minisig"));
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::string path(const std::string& name) const {
    std::string quoted = "'";
    quoted += (dir_ / name).string();
    quoted += "'";
    return quoted;
  }
  static void run(const std::string& command) {
    // Marks the running test as failed but does not stop it; the caller goes on to read whatever
    // file is there.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "failed: " << command;
  }
  std::filesystem::path dir_;
};

}  // namespace quorvel::test
