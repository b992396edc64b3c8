// The inpainting service's listener: everything below "/api/v1". Failures answer
// {"errors": text} with the status of the error's kind, the form the editor shows.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "core/error.hpp"
#include "inpaint/inpaint_upstream.hpp"
#include "inpaint/media_folders.hpp"
#include "inpaint/picture_codec.hpp"

namespace quorvel::services::inpaint {

inline constexpr const char* kApiPrefix = "/api/v1";
// The model this service runs itself.
inline constexpr const char* kLocalModel = "cv2";

struct InpaintService {
  // Spelled out for compilers without parenthesised aggregate initialisation (clang 14).
  InpaintService(std::size_t max, MediaFolders folders, InpaintUpstream relay)
      : max_pixels(max), media(std::move(folders)), upstream(std::move(relay)) {}

  std::size_t max_pixels;
  MediaFolders media;
  InpaintUpstream upstream;
  std::mutex model_mutex;
  std::string current_model = kLocalModel;

  std::string model() {
    std::lock_guard lock(model_mutex);
    return current_model;
  }
};

// The HTTP library's own refusals (unknown path, oversized body) and unexpected exceptions
// in the same {"errors": text} form.
void answer_library_errors(httplib::Server& server);

void add_inpaint_routes(httplib::Server& server, InpaintService& service);
void add_media_routes(httplib::Server& server, InpaintService& service);

// {"errors": text} with the kind's status.
void send_errors(httplib::Response& res, const Error& error);
void send_png(httplib::Response& res, const std::string& png);

}  // namespace quorvel::services::inpaint
