/*
 * Checks and carries out what a page asks of the host. A request passes the origin check, then the
 * JSON shape check, then the refusal list, and only then is matched against the commands one by
 * one. File writing spans two requests: dialog.save records the chosen path in grants_, and a
 * later write command spends that grant. Traffic the other way, from host to page, goes through
 * emit as a script call.
 */
#include "bridge.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/base64.hpp"
#include "identity.hpp"
#include "shell_open.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// Groups and operations that exist in the API but are not compiled into this build.
bool is_refused(std::string_view cmd) {
  // These prefixes only choose the error text: "os.x" gets the allowlist message, while a name
  // outside them that no branch handles ends as an unknown command.
  for (std::string_view group : {"http.", "os.", "path.", "globalShortcut.", "cli."}) {
    if (cmd.starts_with(group)) return true;
  }
  // Only "open" of the shell group, and no operation that changes the window.
  return (cmd.starts_with("shell.") && cmd != "shell.open") ||
         (cmd.starts_with("window.") && cmd != "window.saveState");
}

// A missing argument and one of the wrong type look the same to callers: both give nullopt. The
// lookup is by key, so args must be an object.
std::optional<std::string> string_arg(const json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::vector<platform::FileFilter> parse_filters(const json& args) {
  std::vector<platform::FileFilter> filters;
  const auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return filters;
  for (const json& f : *it) {
    if (!f.is_object()) continue;
    platform::FileFilter filter;
    if (auto name = string_arg(f, "name")) filter.name = *name;
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const json& e : *ext) {
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      }
    }
    // A filter without a single usable extension is dropped, while one without a name is kept with
    // its name unset. Malformed entries are skipped and do not fail the request.
    if (!filter.extensions.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

// Decodes each sequence by hand: the lead byte gives the length and top bits, and each
// continuation byte adds six more. E2 82 AC starts at 0x2, becomes 0x82, then 0x20AC, which is
// above the three-byte minimum 0x800 and passes. C0 80 decodes to 0, below 0x80, and fails as
// overlong. Empty text is valid.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2, point = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3, point = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4, point = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // No overlong forms, surrogates or points beyond U+10FFFF.
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kMinimum[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string origin_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  const std::size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, host_end));
}

std::optional<std::string> write_file(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot open " + path + " for writing: " + std::strerror(errno);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Closing flushes the buffered bytes, so a failure that shows up only then, such as a full disk,
  // is still caught by the test below.
  out.close();
  if (!out) return "cannot write " + path;
  return std::nullopt;
}

Bridge::Bridge(platform::WindowShell& shell, WindowStateKeeper& keeper, std::string allowed_origin,
               BridgeHooks hooks)
    : shell_(shell), keeper_(keeper), allowed_origin_(std::move(allowed_origin)), hooks_(std::move(hooks)) {}

// The event name is dumped as JSON to become a quoted script string, but payload_json is pasted in
// as it is and must already be valid JSON. The leading && makes the call do nothing in a page
// without the bridge object.
void Bridge::emit(const std::string& event, const std::string& payload_json) {
  shell_.run_script("window.__QUORVEL__&&window.__QUORVEL__.__dispatch(" + json(event).dump() + "," +
                    payload_json + ")");
}

void Bridge::handle(const platform::BridgeMessage& message, const platform::BridgeReply& reply) {
  auto fail = [&](const std::string& error) { reply(false, error); };
  auto done = [&](const json& value = nullptr) { reply(true, value.dump()); };

  if (origin_of(message.origin_url) != allowed_origin_) {
    return fail("the host bridge answers only the application's own pages");
  }
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
  // fails the next test.
  const json request = json::parse(message.json, nullptr, false);
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    return fail("malformed bridge request");
  }
  const std::string cmd = request["cmd"].get<std::string>();
  // Missing or non-object args become an empty object, so the commands below can look up keys
  // without checking again.
  const json args = request.contains("args") && request["args"].is_object() ? request["args"] : json::object();

  if (is_refused(cmd)) return fail(std::string(kNotAllowlisted));

  if (cmd == "app.getName") return done(std::string(kProductName));
  if (cmd == "app.getVersion") return done(std::string(kVersion));

  if (cmd == "clipboard.writeText") {
    const auto text = string_arg(args, "text");
    if (!text) return fail("clipboard.writeText needs a text");
    const auto status = shell_.write_clipboard_text(*text);
    return status.ok() ? done() : fail(status.error);
  }

  if (cmd == "dialog.save") {
    const std::string default_path = string_arg(args, "defaultPath").value_or("");
    // The callback copies reply because it may run after handle has returned. The fail and done
    // helpers refer to locals of this call and must not be used inside it.
    shell_.show_save_dialog(default_path, parse_filters(args),
                            [this, reply](std::optional<std::string> path) {
                              // Cancelling is not an error: the page's promise resolves with null
                              // and no grant is made.
                              if (!path) return reply(true, "null");
                              // A page's strings are Unicode: a path in another encoding could
                              // not be handed back and written faithfully.
                              if (!is_utf8(*path)) {
                                return reply(false, "the chosen path is not UTF-8 text; choose another name or folder");
                              }
                              // The grant is stored under the exact string sent to the page, which
                              // must come back unchanged to match. The UTF-8 check above also
                              // matters to dump(), which throws on invalid text.
                              grants_.grant(*path);
                              reply(true, json(*path).dump());
                            });
    return;
  }

  if (cmd == "fs.writeTextFile" || cmd == "fs.writeBinaryFile") {
    const auto path = string_arg(args, "path");
    const auto contents = string_arg(args, "contents");
    if (!path || !contents) return fail(cmd + " needs a path and contents");
    std::optional<std::string> bytes = contents;
    // Decoding comes before the grant is consumed, so undecodable contents do not cost the user's
    // choice. A write that fails later does, and the page must ask for a path again.
    if (cmd == "fs.writeBinaryFile" && !(bytes = base64_decode(*contents))) {
      return fail("fs.writeBinaryFile: contents are not a byte array");
    }
    // A page may write only where the user just chose to save, and only once.
    if (!grants_.consume(*path)) return fail("writing to " + *path + " was not granted by the save dialog");
    const auto error = write_file(*path, *bytes);
    return error ? fail(*error) : done();
  }

  if (cmd == "shell.open") {
    const auto url = string_arg(args, "url");
    if (!url) return fail("shell.open needs a url");
    const OpenDecision decision = vet_open_url(*url);
    if (!decision.url) return fail(decision.error);
    // Passes on the vetted form and not the page's own string, since a mailto: address may have
    // lost parameters.
    const auto status = shell_.open_with_system(*decision.url);
    return status.ok() ? done() : fail(status.error);
  }

  if (cmd == "window.saveState") {
    const auto it = args.find("flags");
    if (it == args.end() || !it->is_number_integer()) return fail("window.saveState needs integer flags");
    // Takes a fresh snapshot first, so that what is saved is the window as it is now and not as
    // last tracked.
    const auto snapshot = shell_.snapshot();
    keeper_.track(kMainLabel, snapshot.frame.x, snapshot.frame.y, snapshot.frame.width, snapshot.frame.height,
                  snapshot.maximized, snapshot.fullscreen, snapshot.visible, snapshot.decorated);
    const auto error = keeper_.save(it->get<std::int64_t>());
    return error ? fail(*error) : done();
  }

  if (cmd == "event.emit") {
    const std::string event = string_arg(args, "event").value_or("");
    // The hooks may be empty, and calling an empty std::function throws. Any other event name is
    // accepted and ignored, and the reply says nothing about how the update went.
    if (event == "quorvel://update" && hooks_.check_for_update) hooks_.check_for_update();
    if (event == "quorvel://update-install" && hooks_.install_update) hooks_.install_update();
    return done();
  }

  fail("unknown bridge command: " + cmd);
}

}  // namespace quorvel::app
