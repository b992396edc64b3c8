/*
 * Serves stored objects over HTTP and accepts signed uploads. Both directions first turn the
 * request target into a checked object path. A read then asks the store for the file and sends it
 * whole from memory. An upload streams into a scratch file and is renamed to its final place only
 * once it is complete, so readers do not see a half-written object.
 */
#include "object_store/object_store_routes.hpp"

#include <fstream>
#include <iterator>

#include "core/envelope.hpp"
#include "core/object_paths.hpp"
#include "core/tokens.hpp"

namespace quorvel::services {

namespace fs = std::filesystem;

namespace {

// Uploaded files are shown by the front end as pictures or downloads, never run as pages.
constexpr const char* kObjectPolicy = "default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'; sandbox";

void read_object(const ObjectStoreRoutes& routes, const httplib::Request& req, httplib::Response& res) {
  auto path = object_path_from_target(req.target);
  if (!path) return send_error(res, path.error());
  auto file = routes.store.existing_file(path.value());
  if (!file) return send_error(res, file.error());
  std::ifstream in(file.value(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer and set no flags on the stream; a file that could not
  // be opened arrives here with its fail bit set.
  if (!in.good() && !in.eof()) return send_error(res, {ErrorKind::Internal, "cannot read the object"});
  res.set_header("Content-Security-Policy", kObjectPolicy);
  // Makes browsers keep to the media type derived from the extension instead of guessing one from
  // the bytes.
  res.set_header("X-Content-Type-Options", "nosniff");
  // An upload may replace the object under the same path, so a cached copy has to be revalidated
  // before use.
  res.set_header("Cache-Control", "no-cache");
  res.set_content(std::move(bytes), object_media_type(path.value()));
}

void write_object(const ObjectStoreRoutes& routes, const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& content) {
  auto path = object_path_from_target(req.target);
  if (!path) return send_error(res, path.error());
  // Checked before any of the body is read, so a request with a bad signature leaves no file
  // behind.
  auto signature_ok = routes.signer.verify(path.value(), req.get_param_value("expires"),
                                           req.get_param_value("signature"), routes.clock.now_seconds());
  if (!signature_ok) return send_error(res, signature_ok.error());

  const auto target = routes.store.root() / path.value();
  std::error_code ec;
  if (fs::is_directory(target, ec)) return send_error(res, {ErrorKind::Conflict, "the path names a folder"});
  // The random name keeps simultaneous uploads, even to the same path, out of each other's scratch
  // files.
  const auto scratch = routes.store.scratch() / ("put-" + random_hex(12));
  std::size_t received = 0;
  bool too_large = false;
  {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    const bool complete = content([&](const char* data, std::size_t length) {
      received += length;
      // Counts what really arrives, whatever length was declared; a file of exactly the limit
      // still passes. Returning false stops the transfer.
      if (received > routes.max_object_bytes) {
        too_large = true;
        return false;
      }
      out.write(data, static_cast<std::streamsize>(length));
      return static_cast<bool>(out);
    });
    // Closing flushes the last buffered bytes, so a failure to write them shows in the test of
    // `out` below.
    out.close();
    // The HTTP library refuses a declared length over the limit before calling us at all.
    const auto declared = req.get_header_value<std::uint64_t>("Content-Length");
    too_large = too_large || declared > routes.max_object_bytes;
    if (!complete || !out || too_large) {
      fs::remove(scratch, ec);
      // Size is tested first because stopping an oversized transfer also leaves it incomplete, and
      // the sender should hear the real reason.
      if (too_large) {
        return send_error(res, {ErrorKind::PayloadTooLarge, "the file is larger than the upload limit of " +
                                                                std::to_string(routes.max_object_bytes) + " bytes"});
      }
      if (!complete) return send_error(res, {ErrorKind::InvalidValue, "the upload was cut off"});
      return send_error(res, {ErrorKind::Internal, "cannot store the object"});
    }
  }
  // One error code runs through both steps, so the rename is tried only if the folders exist. With
  // an object stored as "a", an upload to "a/b" fails here because "a" is not a folder.
  fs::create_directories(target.parent_path(), ec);
  // The scratch folder lies beside the objects folder in the same data folder; on one file system
  // the rename swaps the object in as a single step.
  if (!ec) fs::rename(scratch, target, ec);
  if (ec) {
    fs::remove(scratch, ec);
    return send_error(res, {ErrorKind::Conflict, "cannot store the object at this path"});
  }
  send_ok(res, {{"path", path.value()}, {"size", received}});
}

}  // namespace

// The handlers copy `routes`, but its store and signer are references, so both must outlive the
// server. The patterns match every path.
void add_object_store_routes(httplib::Server& server, const ObjectStoreRoutes& routes) {
  server.Get("/.*", [routes](const httplib::Request& req, httplib::Response& res) { read_object(routes, req, res); });
  server.Put("/.*", [routes](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
    write_object(routes, req, res, content);
  });
}

}  // namespace quorvel::services
