/*
 * Turns a request address into an answer in three steps: strip the origin, let the serving rules
 * map the rest to a table key, then decompress that record. An address outside the origin or
 * without a key ends as 404, a failed decompression as 500 with its error text.
 */
#include "asset_server.hpp"

#include "identity.hpp"
#include "serving/serve_rule.hpp"

namespace quorvel::app {
namespace {

platform::AssetAnswer not_found() { return {404, "text/plain; charset=utf-8", "Not found"}; }

}  // namespace

platform::AssetAnswer serve_asset(const assets::AssetTable& table, std::string_view url,
                                  std::string_view bridge_script) {
  if (!url.starts_with(kOrigin)) return not_found();
  std::string_view path = url.substr(kOrigin.size());
  // "quorvel://localhost.evil/" and "quorvel://localhost:1/" are other origins.
  if (!path.empty() && path.front() != '/' && path.front() != '?' && path.front() != '#') return not_found();

  const auto key = serving::resolve_key(path, [&](std::string_view k) { return table.contains(k); });
  if (!key) return not_found();
  // The record is dereferenced unchecked, so resolve_key must return only keys the table holds.
  const assets::AssetRecord* record = table.find(*key);
  auto bytes = assets::decompress(table, *record);
  // The webview keeps what it was given; the compressed copy need not stay in memory.
  assets::release_resident_pages(table);
  if (!bytes.bytes) return {500, "text/plain; charset=utf-8", bytes.error};
  std::string body = serving::is_html(*key) ? serving::inject_script(*bytes.bytes, bridge_script)
                                            : std::move(*bytes.bytes);
  return {200, std::string(serving::mime_type_for(*key)), std::move(body)};
}

}  // namespace quorvel::app
