// AWS Signature Version 4 for the S3 subset the services speak: signing requests and URLs as
// a client, and checking requests, pre-signed URLs and browser-upload policies as the
// built-in object store. Written from AWS's published algorithm; the unit tests hold AWS's own
// examples.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel::services::sigv4 {

inline constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
inline constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";
inline constexpr std::string_view kEmptyPayloadHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// A signed request may be this far from our clock, either way (AWS's own limit).
inline constexpr std::int64_t kMaxClockSkewSeconds = 15 * 60;
// The longest life of a pre-signed URL (seven days, as AWS allows).
inline constexpr std::int64_t kMaxPresignSeconds = 7 * 24 * 3600;

struct Keys {
  std::string access_key_id;
  std::string secret_access_key;
  std::string region;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Lower-case hex SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

// SHA-256 fed piece by piece, for bodies that stream to disk.
class Sha256 {
public:
  Sha256();
  void update(std::string_view data);
  std::string hex();

private:
  alignas(64) std::array<unsigned char, 128> state_{};
};

// AWS's URI encoding: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX (upper case);
// '/' stays only when `keep_slash` (object keys in paths).
std::string uri_encode(std::string_view text, bool keep_slash);

// "20130524T000000Z" of a Unix time, and back (nullopt when malformed).
std::string amz_date(std::int64_t unix_seconds);
std::optional<std::int64_t> parse_amz_date(std::string_view text);
// "2015-12-30T12:00:00.000Z" (fraction optional), as POST policies state their expiration.
std::optional<std::int64_t> parse_iso8601(std::string_view text);

// A request as the signature sees it.
struct Request {
  std::string method;
  std::string path;  // decoded, starting with '/'
  Pairs query;       // decoded names and values
  Pairs headers;     // names in any case
};

// The canonical request over `signed_headers` (lower case) with the given payload hash.
// Query parameter "X-Amz-Signature" is left out, as pre-signing requires.
std::string canonical_request(const Request& request, const std::vector<std::string>& signed_headers,
                              std::string_view payload_hash);
std::string credential_scope(std::string_view date8, std::string_view region);
std::string string_to_sign(std::string_view amz_datetime, std::string_view scope, std::string_view canonical);
// Hex HMAC-SHA256 of `text` under the key derived from the secret, date and region.
std::string signature(std::string_view secret, std::string_view date8, std::string_view region, std::string_view text);

// Client side: the headers to add to `request` (x-amz-date, x-amz-content-sha256,
// Authorization). "host" must already be among its headers; every header given is signed.
Pairs authorization_headers(const Request& request, const Keys& keys, std::int64_t now, std::string_view payload_hash);

// Client side: `origin` + the encoded path + the signed query, good for `expires_in` seconds.
// Only "host" is signed, so the caller may add a Content-Type (browsers always do).
std::string presigned_url(std::string_view origin, std::string_view method, std::string_view path, const Keys& keys,
                          std::int64_t now, std::int64_t expires_in);

// Client side: the form fields of a browser upload by POST whose policy allows keys starting
// with `key_prefix` up to `max_bytes`, until now + `expires_in`.
Pairs presigned_post_fields(std::string_view bucket, std::string_view key_prefix, std::size_t max_bytes,
                            const Keys& keys, std::int64_t now, std::int64_t expires_in);

// Why a request was refused, in S3's terms.
struct Refusal {
  int status;
  std::string code;     // "SignatureDoesNotMatch", "AccessDenied", …
  std::string message;
};

// How the body of an accepted request must be checked: against this hex SHA-256, or not at
// all (UNSIGNED-PAYLOAD, or a request without a body that signed none).
struct Accepted {
  std::optional<std::string> payload_sha256;
  // The body arrives in aws-chunked framing (STREAMING-UNSIGNED-PAYLOAD-TRAILER).
  bool aws_chunked = false;
};

// Checks a request signed in its Authorization header or by a pre-signed query: the scope
// (our key id, our region, "s3"), the clock skew or the expiry, and the signature, compared in
// constant time. Requests carrying neither are refused with AccessDenied.
std::variant<Accepted, Refusal> verify_request(const Request& request, const Keys& keys, std::int64_t now);

// True when the request carries a Signature V4 (in a header or the query), right or wrong.
bool is_signed(const Request& request);

// A browser upload's form: every field but the file; names as sent.
struct PostUpload {
  Pairs fields;
  std::string bucket;
  std::size_t file_size = 0;
};

// Checks a POST upload: the policy's signature and expiration, then every condition against
// the fields (bucket, exact values, starts-with, content-length-range), and that every field
// sent is named by a condition.
std::optional<Refusal> verify_post(const PostUpload& upload, const Keys& keys, std::int64_t now);

}  // namespace quorvel::services::sigv4
