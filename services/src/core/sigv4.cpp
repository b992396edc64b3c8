/*
 * Signs requests as a client and checks them as a server through one shared path, so both sides
 * build the same bytes: a request becomes a canonical text, that text is hashed into a string to
 * sign, and an HMAC under a key derived from secret, date and region gives the signature.
 * Verification first reads a claim from the header or the query, checks its scope, rebuilds the
 * signature from the request as received, and judges time and payload form last. Browser form
 * uploads take a shorter path, in which the Base64 policy text itself is signed and its conditions
 * are then held against the form's fields. The functions keep no state between calls and take the
 * current time as an argument; the incremental hash is the one object with a state of its own.
 */
#include "core/sigv4.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

#include <nlohmann/json.hpp>

namespace quorvel::services::sigv4 {

namespace {

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

// The header reserves 128 raw bytes so that its users need not include libsodium. If the library's
// state outgrew them, init and update would write past the array, so the build must fail here
// first.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "Sha256 keeps libsodium's state inline");

// Uses the init/update/final form because key lengths differ: the first key of the derivation is
// "AWS4" plus the secret, the later ones are 32-byte MACs. The one-shot libsodium call takes a
// fixed key size.
Mac hmac(std::string_view key, std::string_view text) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  Mac mac;
  crypto_auth_hmacsha256_final(&state, mac.data());
  return mac;
}

// A view of the raw MAC bytes, not their hex, to serve as the next HMAC key. The size is passed
// along because a MAC may contain zero bytes, and the Mac must outlive the view.
std::string_view as_text(const Mac& mac) { return {reinterpret_cast<const char*>(mac.data()), mac.size()}; }

std::string hex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex writes a closing NUL, so the buffer has one byte more than the digits; it is
  // dropped again below. 32 bytes give 65 characters, then 64.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Header values are trimmed and runs of blanks inside become one space.
std::string canonical_value(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks never reach the output: "  a   b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Joins the values of a repeated header with commas in the order sent, so "a" and "b" under one
// name give "a,b". `name` must be lower case, since only the request's names are lowered before
// comparing. An absent header gives nullopt, an empty one an empty string.
std::optional<std::string> header(const Pairs& headers, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : headers) {
    if (lower(key) != name) continue;
    found = found ? *found + "," + canonical_value(value) : canonical_value(value);
  }
  return found;
}

// Unlike header(), this matches case exactly and returns the first value unchanged; later
// parameters of the same name are ignored here, though canonical_request still signs them.
std::optional<std::string> param(const Pairs& query, std::string_view name) {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Empty parts are kept, so "a//b" gives three parts and empty text gives one empty part.
// read_credential's count of parts and read_signed_headers' check for empty names depend on this.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be known to be
  // equal before it runs.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Upper-case digits are refused, because hex() writes lower case and the comparisons are byte for
// byte.
bool is_hex_sha256(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Refusal refuse(int status, std::string code, std::string message) { return {status, std::move(code), std::move(message)}; }

Refusal mismatch() {
  return refuse(403, "SignatureDoesNotMatch",
                "The request signature we calculated does not match the signature you provided. Check your key and "
                "signing method.");
}

// The parts of a credential that vary; the service and the closing word are fixed and checked in
// read_credential.
struct Scope {
  std::string access_key_id;
  std::string date8;
  std::string region;
};

// "<key id>/<yyyymmdd>/<region>/s3/aws4_request", checked against our keys.
std::variant<Scope, Refusal> read_credential(std::string_view credential, const Keys& keys) {
  // A key id containing '/' would yield more than five parts and be refused, so configured key ids
  // must not contain one. Of the date only the length is checked here; verify_request compares it
  // with the request's own date.
  const auto parts = split(credential, '/');
  if (parts.size() != 5 || parts[3] != "s3" || parts[4] != "aws4_request" || parts[1].size() != 8) {
    return refuse(400, "AuthorizationHeaderMalformed", "the credential must be <key id>/<date>/<region>/s3/aws4_request");
  }
  if (!equal_in_constant_time(parts[0], keys.access_key_id)) {
    return refuse(403, "InvalidAccessKeyId", "The access key id you provided does not exist in our records.");
  }
  if (parts[2] != keys.region) {
    return refuse(400, "AuthorizationHeaderMalformed",
                  "the region '" + parts[2] + "' is wrong; expecting '" + keys.region + "'");
  }
  return Scope{parts[0], parts[1], parts[2]};
}

// Returns the names in the order given, which canonical_request then uses as it stands. They must
// therefore already be sorted, as the signer sorts them. Requiring "host" ties a signature to the
// host it was made for.
std::optional<std::vector<std::string>> read_signed_headers(std::string_view text) {
  auto names = split(text, ';');
  for (const auto& name : names) {
    if (name.empty() || name != lower(name)) return std::nullopt;
  }
  if (!std::is_sorted(names.begin(), names.end()) || std::find(names.begin(), names.end(), "host") == names.end()) {
    return std::nullopt;
  }
  return names;
}

// What a request says about its own signature, in one shape for both the header and the query
// form, so that verify_request can treat them alike from there on. Nothing in it is proven until
// the signature has been recomputed.
struct Claim {
  std::string amz_datetime;
  std::string credential;
  std::string signed_headers;
  std::string signature;
  std::string payload_hash;
  std::optional<std::int64_t> expires_in;  // pre-signed only
};

std::variant<Claim, Refusal> header_claim(const Request& request, const std::string& authorization) {
  Claim claim;
  const std::string prefix = std::string(kAlgorithm) + " ";
  if (authorization.rfind(prefix, 0) != 0) {
    return refuse(400, "AuthorizationHeaderMalformed", "only AWS4-HMAC-SHA256 signatures are accepted");
  }
  // Each item is cut at its first '=', so a value may contain more of them. Items without '=' and
  // unknown names are passed over, and when a name repeats the last value wins.
  for (const auto& part : split(std::string_view(authorization).substr(prefix.size()), ',')) {
    const auto item = trim(part);
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const auto name = item.substr(0, eq);
    const auto value = std::string(item.substr(eq + 1));
    if (name == "Credential") claim.credential = value;
    if (name == "SignedHeaders") claim.signed_headers = value;
    if (name == "Signature") claim.signature = value;
  }
  if (claim.credential.empty() || claim.signed_headers.empty() || claim.signature.empty()) {
    return refuse(400, "AuthorizationHeaderMalformed", "the Authorization header needs Credential, SignedHeaders and Signature");
  }
  auto date = header(request.headers, "x-amz-date");
  if (!date) return refuse(403, "AccessDenied", "AWS authentication requires a valid x-amz-date header");
  claim.amz_datetime = *date;
  // The declared hash becomes the last line of the canonical request, so without this header the
  // signature could not be recomputed.
  auto payload = header(request.headers, "x-amz-content-sha256");
  if (!payload) return refuse(400, "InvalidRequest", "Missing required header for this request: x-amz-content-sha256");
  claim.payload_hash = *payload;
  return claim;
}

std::variant<Claim, Refusal> query_claim(const Request& request) {
  Claim claim;
  // An absent parameter compares as unequal to the string, so this also refuses a query with no
  // algorithm at all.
  if (param(request.query, "X-Amz-Algorithm") != std::string(kAlgorithm)) {
    return refuse(400, "AuthorizationQueryParametersError", "X-Amz-Algorithm must be AWS4-HMAC-SHA256");
  }
  const auto credential = param(request.query, "X-Amz-Credential");
  const auto date = param(request.query, "X-Amz-Date");
  const auto expires = param(request.query, "X-Amz-Expires");
  const auto signed_headers = param(request.query, "X-Amz-SignedHeaders");
  const auto signature = param(request.query, "X-Amz-Signature");
  if (!credential || !date || !expires || !signed_headers || !signature) {
    return refuse(400, "AuthorizationQueryParametersError",
                  "a pre-signed URL needs X-Amz-Credential, X-Amz-Date, X-Amz-Expires, X-Amz-SignedHeaders and "
                  "X-Amz-Signature");
  }
  std::int64_t seconds = 0;
  const auto [end, ec] = std::from_chars(expires->data(), expires->data() + expires->size(), seconds);
  // from_chars stops at the first character that is no digit, so the end must be checked too:
  // "60s" would otherwise pass as 60. A number too large for 64 bits sets `ec`. The upper bound
  // also keeps the later sum of signing time and lifetime small.
  if (ec != std::errc{} || end != expires->data() + expires->size() || seconds < 1 || seconds > kMaxPresignSeconds) {
    return refuse(400, "AuthorizationQueryParametersError", "X-Amz-Expires must lie between 1 and 604800 seconds");
  }
  claim = {*date, *credential, *signed_headers, *signature, "", seconds};
  // A URL that names no payload hash was signed over UNSIGNED-PAYLOAD, which is what presigned_url
  // does, so the same word has to stand in the rebuilt canonical request.
  claim.payload_hash = param(request.query, "X-Amz-Content-Sha256").value_or(std::string(kUnsignedPayload));
  return claim;
}

}  // namespace

std::string sha256_hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return hex(digest, sizeof digest);
}

Sha256::Sha256() { crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_.data())); }

void Sha256::update(std::string_view data) {
  crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// Finishes the hash and uses up the state, so call it once, after the last update().
std::string Sha256::hex() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(state_.data()), digest);
  // The qualified name is needed: inside the class, plain `hex` would find this member and not the
  // free function.
  return sigv4::hex(digest, sizeof digest);
}

std::string uri_encode(std::string_view text, bool keep_slash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The byte must be unsigned: a negative char would be invalid for isalnum and would index
  // outside kDigits. A space, 0x20, becomes "%20", and a two-byte UTF-8 letter becomes two
  // escapes.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keep_slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string amz_date(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Sixteen characters and the closing NUL. Callers take the first eight as the scope's date, so
  // both always come from the same instant.
  char text[17];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

namespace {

// Reads exactly `count` decimal digits. Signs and blanks are refused, so the result is never
// negative, which is why to_unix checks no lower bound for hour, minute and second.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<std::int64_t> to_unix(int year, int month, int day, int hour, int minute, int second) {
  // Second 60 is let through for leap seconds; timegm carries it over, so 23:59:60 becomes
  // midnight of the next day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC. mktime would apply the machine's time zone and shift each
  // signing time by its offset.
  return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace

std::optional<std::int64_t> parse_amz_date(std::string_view text) {
  // The size is tested first, which makes the fixed positions below valid to index.
  // "20130524T000000Z" reads as 2013, 5, 24, 0, 0, 0 and gives 1369353600.
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 4, 2), d = digits(text, 6, 2);
  const auto h = digits(text, 9, 2), mi = digits(text, 11, 2), s = digits(text, 13, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  return to_unix(*y, *mo, *d, *h, *mi, *s);
}

std::optional<std::int64_t> parse_iso8601(std::string_view text) {
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text.back() != 'Z') {
    return std::nullopt;
  }
  // What lies between the seconds and the final 'Z'. With 24 characters this is the four of
  // ".000"; with 20 it is empty. The size check above keeps the subtraction from wrapping. A
  // fraction must be a point and at least one digit, and is then dropped, so times round down to
  // the second.
  const auto fraction = text.substr(19, text.size() - 20);
  if (!fraction.empty() && (fraction[0] != '.' || fraction.size() < 2 ||
                            !std::all_of(fraction.begin() + 1, fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return std::nullopt;
  }
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  return to_unix(*y, *mo, *d, *h, *mi, *s);
}

std::string canonical_request(const Request& request, const std::vector<std::string>& signed_headers,
                              std::string_view payload_hash) {
  std::vector<std::pair<std::string, std::string>> query;
  for (const auto& [name, value] : request.query) {
    // Names and values are encoded before sorting, because the order is defined on the encoded
    // text: a byte that turns into "%C3" sorts by its '%', ahead of letters and digits. Equal
    // names are ordered by value.
    if (name != "X-Amz-Signature") query.emplace_back(uri_encode(name, false), uri_encode(value, false));
  }
  std::sort(query.begin(), query.end());
  std::string out = request.method + "\n" + (request.path.empty() ? "/" : uri_encode(request.path, true)) + "\n";
  for (std::size_t i = 0; i < query.size(); ++i) out += (i ? "&" : "") + query[i].first + "=" + query[i].second;
  out += "\n";
  // A signed name the request does not carry adds a line with an empty value. The signature then
  // fails unless the signer saw it as empty too. The blank line after this loop closes the header
  // block.
  for (const auto& name : signed_headers) out += name + ":" + header(request.headers, name).value_or("") + "\n";
  out += "\n";
  for (std::size_t i = 0; i < signed_headers.size(); ++i) out += (i ? ";" : "") + signed_headers[i];
  out += "\n";
  out += payload_hash;
  return out;
}

std::string credential_scope(std::string_view date8, std::string_view region) {
  return std::string(date8) + "/" + std::string(region) + "/s3/aws4_request";
}

// Four lines: algorithm, time, scope and the hash of the canonical request. Signer and verifier
// must pass the time and scope exactly as the request carries them, since one differing byte
// changes the signature.
std::string string_to_sign(std::string_view amz_datetime, std::string_view scope, std::string_view canonical) {
  return std::string(kAlgorithm) + "\n" + std::string(amz_datetime) + "\n" + std::string(scope) + "\n" +
         sha256_hex(canonical);
}

// Each step's raw MAC is the key of the next: date, region, "s3", "aws4_request", then the text
// itself. The order and the two fixed words must agree with credential_scope. A key derived this
// way holds for one day and one region.
std::string signature(std::string_view secret, std::string_view date8, std::string_view region, std::string_view text) {
  const auto date_key = hmac("AWS4" + std::string(secret), date8);
  const auto region_key = hmac(as_text(date_key), region);
  const auto service_key = hmac(as_text(region_key), "s3");
  const auto signing_key = hmac(as_text(service_key), "aws4_request");
  const auto mac = hmac(as_text(signing_key), text);
  return hex(mac.data(), mac.size());
}

// The request must not already carry x-amz-date or x-amz-content-sha256: header() would join the
// old and new values with a comma, and the signed text would differ from the headers returned
// here. The caller's request is copied, not changed.
Pairs authorization_headers(const Request& request, const Keys& keys, std::int64_t now, std::string_view payload_hash) {
  const auto datetime = amz_date(now);
  Request signed_request = request;
  signed_request.headers.emplace_back("x-amz-date", datetime);
  signed_request.headers.emplace_back("x-amz-content-sha256", std::string(payload_hash));
  std::vector<std::string> names;
  for (const auto& [name, value] : signed_request.headers) names.push_back(lower(name));
  std::sort(names.begin(), names.end());
  // A repeated header is listed once, because header() already joins all its values in the one
  // canonical line.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto scope = credential_scope(datetime.substr(0, 8), keys.region);
  const auto canonical = canonical_request(signed_request, names, payload_hash);
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ";") + name;
  const auto sig = signature(keys.secret_access_key, datetime.substr(0, 8), keys.region,
                             string_to_sign(datetime, scope, canonical));
  return {{"x-amz-date", datetime},
          {"x-amz-content-sha256", std::string(payload_hash)},
          {"Authorization", std::string(kAlgorithm) + " Credential=" + keys.access_key_id + "/" + scope +
                                ", SignedHeaders=" + joined + ", Signature=" + sig}};
}

std::string presigned_url(std::string_view origin, std::string_view method, std::string_view path, const Keys& keys,
                          std::int64_t now, std::int64_t expires_in) {
  const auto datetime = amz_date(now);
  const auto scope = credential_scope(datetime.substr(0, 8), keys.region);
  // The host is what follows "://", up to the next slash and with any port kept. It must equal the
  // Host header the client will send, or the signature will not match.
  auto host = std::string(origin.substr(origin.find("://") == std::string_view::npos ? 0 : origin.find("://") + 3));
  if (const auto slash = host.find('/'); slash != std::string::npos) host.resize(slash);
  // The lifetime is not limited here, but query_claim refuses anything below 1 or above 604800
  // seconds, so callers must keep within that.
  Request request{std::string(method), std::string(path),
                  {{"X-Amz-Algorithm", std::string(kAlgorithm)},
                   {"X-Amz-Credential", keys.access_key_id + "/" + scope},
                   {"X-Amz-Date", datetime},
                   {"X-Amz-Expires", std::to_string(expires_in)},
                   {"X-Amz-SignedHeaders", "host"}},
                  {{"host", host}}};
  const auto canonical = canonical_request(request, {"host"}, kUnsignedPayload);
  const auto sig = signature(keys.secret_access_key, datetime.substr(0, 8), keys.region,
                             string_to_sign(datetime, scope, canonical));
  std::string url = std::string(origin) + uri_encode(path, true) + "?";
  // The parameters may stand in any order in the URL, since canonical_request sorts them. Their
  // names consist of characters that need no encoding. The signature comes last and is not part of
  // what was signed.
  for (const auto& [name, value] : request.query) url += name + "=" + uri_encode(value, false) + "&";
  return url + "X-Amz-Signature=" + sig;
}

// The caller still adds the "key" field, which verify_post requires. `key_prefix` and `bucket`
// must be valid UTF-8, because dump() throws on other bytes.
Pairs presigned_post_fields(std::string_view bucket, std::string_view key_prefix, std::size_t max_bytes,
                            const Keys& keys, std::int64_t now, std::int64_t expires_in) {
  const auto datetime = amz_date(now);
  const auto credential = keys.access_key_id + "/" + credential_scope(datetime.substr(0, 8), keys.region);
  const std::time_t expiry = static_cast<std::time_t>(now + expires_in);
  std::tm tm{};
  gmtime_r(&expiry, &tm);
  char expiration[32];
  std::strftime(expiration, sizeof expiration, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  // verify_post refuses fields that no condition names, so the algorithm, credential and date
  // returned below are each listed here. The empty prefix for Content-Type accepts any type while
  // still naming the field.
  const nlohmann::json policy = {
      {"expiration", expiration},
      {"conditions",
       {{{"bucket", std::string(bucket)}},
        {"starts-with", "$key", std::string(key_prefix)},
        {"starts-with", "$Content-Type", ""},
        {"content-length-range", 0, max_bytes},
        {{"x-amz-algorithm", std::string(kAlgorithm)}},
        {{"x-amz-credential", credential}},
        {{"x-amz-date", datetime}}}}};
  const auto text = policy.dump();
  // ENCODED_LEN counts the closing NUL that sodium_bin2base64 writes; it is removed after the call
  // so that it enters neither the field nor the signature.
  std::string encoded(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.pop_back();
  return {{"x-amz-algorithm", std::string(kAlgorithm)},
          {"x-amz-credential", credential},
          {"x-amz-date", datetime},
          {"policy", encoded},
          {"x-amz-signature", signature(keys.secret_access_key, datetime.substr(0, 8), keys.region, encoded)}};
}

// A credential without a signature counts as signed too. Such a half-built URL should get the
// error of a malformed signature, and verify_request makes the same choice.
bool is_signed(const Request& request) {
  return header(request.headers, "authorization").has_value() || param(request.query, "X-Amz-Signature").has_value() ||
         param(request.query, "X-Amz-Credential").has_value();
}

std::variant<Accepted, Refusal> verify_request(const Request& request, const Keys& keys, std::int64_t now) {
  std::variant<Claim, Refusal> read;
  // The header takes precedence: when a request carries both forms, the query's signature fields
  // are read merely as ordinary parameters of the canonical request.
  if (auto authorization = header(request.headers, "authorization")) {
    read = header_claim(request, *authorization);
  } else if (param(request.query, "X-Amz-Signature") || param(request.query, "X-Amz-Credential")) {
    read = query_claim(request);
  } else {
    return refuse(403, "AccessDenied", "Access Denied");
  }
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  const auto& claim = std::get<Claim>(read);

  const auto signed_at = parse_amz_date(claim.amz_datetime);
  if (!signed_at) return refuse(403, "AccessDenied", "X-Amz-Date must be of the form yyyyMMddTHHmmssZ");
  auto scope_read = read_credential(claim.credential, keys);
  if (auto* refusal = std::get_if<Refusal>(&scope_read)) return *refusal;
  const auto& scope = std::get<Scope>(scope_read);
  // The signing key is derived from the credential's date, so it must be the day of the signed
  // time. parse_amz_date has succeeded by now, so the first eight characters are known to be
  // digits.
  if (scope.date8 != claim.amz_datetime.substr(0, 8)) {
    return refuse(400, "AuthorizationHeaderMalformed", "the credential's date must be the date of X-Amz-Date");
  }
  const auto names = read_signed_headers(claim.signed_headers);
  if (!names) {
    return refuse(400, "AuthorizationHeaderMalformed", "SignedHeaders must be sorted lower-case names including host");
  }
  if (!is_hex_sha256(claim.signature)) return mismatch();

  // Built with the payload hash the client declared, which places that hash under the signature.
  // The body itself is not read here.
  const auto canonical = canonical_request(request, *names, claim.payload_hash);
  const auto expected = signature(keys.secret_access_key, scope.date8, scope.region,
                                  string_to_sign(claim.amz_datetime, credential_scope(scope.date8, scope.region), canonical));
  if (!equal_in_constant_time(expected, claim.signature)) return mismatch();

  // Time is judged only once the signature holds, so nobody learns our clock for free.
  if (claim.expires_in) {
    // A URL signed at 1000 for 60 seconds is still accepted at 1060 and refused at 1061.
    if (now > *signed_at + *claim.expires_in) return refuse(403, "AccessDenied", "Request has expired");
    // A signer's clock may run ahead by 900 seconds: a URL stamped 2000 is accepted from 1100 on.
    if (*signed_at > now + kMaxClockSkewSeconds) return refuse(403, "AccessDenied", "Request is not valid yet");
  } else if (*signed_at > now + kMaxClockSkewSeconds || *signed_at < now - kMaxClockSkewSeconds) {
    return refuse(403, "RequestTimeTooSkewed", "The difference between the request time and the current time is too large.");
  }

  Accepted accepted;
  // The payload hash takes one of three forms, and its form is judged after the signature. For
  // this one the result stays empty, so the caller has nothing to compare the body with.
  if (claim.payload_hash == kUnsignedPayload) return accepted;
  if (claim.payload_hash == "STREAMING-UNSIGNED-PAYLOAD-TRAILER") {
    accepted.aws_chunked = true;
    return accepted;
  }
  if (!is_hex_sha256(claim.payload_hash)) {
    return refuse(400, "InvalidArgument", "x-amz-content-sha256 must be UNSIGNED-PAYLOAD, "
                                          "STREAMING-UNSIGNED-PAYLOAD-TRAILER or a lower-case hex SHA-256");
  }
  // The caller has to hash the body it receives and compare it with this value; acceptance so far
  // covers the declared hash and not the bytes.
  accepted.payload_sha256 = claim.payload_hash;
  return accepted;
}

namespace {

// Form names are matched without regard to case on both sides, and the first match wins. Values
// come back untouched, unlike those from header(), because policy conditions compare them exactly.
std::optional<std::string> field(const Pairs& fields, std::string_view name) {
  const auto wanted = lower(name);
  for (const auto& [key, value] : fields) {
    if (lower(key) == wanted) return value;
  }
  return std::nullopt;
}

Refusal policy_refusal(const std::string& why) { return refuse(403, "AccessDenied", "Invalid according to Policy: " + why); }

}  // namespace

std::optional<Refusal> verify_post(const PostUpload& upload, const Keys& keys, std::int64_t now) {
  const auto policy_text = field(upload.fields, "policy");
  const auto sig = field(upload.fields, "x-amz-signature");
  const auto credential = field(upload.fields, "x-amz-credential");
  const auto datetime = field(upload.fields, "x-amz-date");
  if (!policy_text || !sig || !credential || !datetime || field(upload.fields, "x-amz-algorithm") != std::string(kAlgorithm)) {
    return refuse(400, "InvalidArgument",
                  "a POST upload needs policy, x-amz-algorithm, x-amz-credential, x-amz-date and x-amz-signature");
  }
  if (!field(upload.fields, "key")) return refuse(400, "InvalidArgument", "Bucket POST must contain a field named 'key'.");
  auto scope_read = read_credential(*credential, keys);
  if (auto* refusal = std::get_if<Refusal>(&scope_read)) return *refusal;
  const auto& scope = std::get<Scope>(scope_read);
  // The signature covers the Base64 text as sent, with no canonical request or string to sign. It
  // is checked before decoding, so the JSON below is parsed only after the signature has matched.
  if (!is_hex_sha256(*sig) || !equal_in_constant_time(signature(keys.secret_access_key, scope.date8, scope.region, *policy_text), *sig)) {
    return mismatch();
  }

  // Base64 decodes to fewer bytes than it has characters, so the text's own size is always enough
  // room. The true length is set after decoding.
  std::string decoded(policy_text->size(), '\0');
  std::size_t decoded_size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), policy_text->data(),
                        policy_text->size(), " \r\n", &decoded_size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return refuse(400, "InvalidPolicyDocument", "the policy is not Base64");
  }
  decoded.resize(decoded_size);
  // With exceptions turned off, malformed JSON yields a discarded value, which is no object and so
  // fails the next check.
  const auto policy = nlohmann::json::parse(decoded, nullptr, false);
  if (!policy.is_object() || !policy.contains("expiration") || !policy["expiration"].is_string() ||
      !policy.contains("conditions") || !policy["conditions"].is_array()) {
    return refuse(400, "InvalidPolicyDocument", "the policy needs an expiration and a list of conditions");
  }
  const auto expiration = parse_iso8601(policy["expiration"].get<std::string>());
  if (!expiration) return refuse(400, "InvalidPolicyDocument", "the policy's expiration is not an ISO 8601 time");
  // The second of expiry itself is already too late: a policy that expires at 1000 is last good at
  // 999.
  if (now >= *expiration) return policy_refusal("Policy expired.");

  // The bucket comes from the address, not from a field.
  Pairs values{{"bucket", upload.bucket}};
  // The bucket stands first and field() returns the first match, so a form field called "bucket"
  // cannot replace the one from the address.
  values.insert(values.end(), upload.fields.begin(), upload.fields.end());
  std::vector<std::string> covered{"bucket"};
  // Serves both spellings of a condition: {"bucket": "b"} names the field plainly, ["eq", "$key",
  // "k"] with a dollar sign. Each name is recorded as covered for the last loop. A missing field
  // counts as empty, so an empty prefix passes without it. With the prefix "up/", the key
  // "up/a.png" passes and "a.png" fails.
  auto check = [&](std::string name, std::string_view how, const std::string& wanted) -> std::optional<Refusal> {
    if (!name.empty() && name[0] == '$') name.erase(0, 1);
    name = lower(name);
    covered.push_back(name);
    const auto value = field(values, name).value_or("");
    if (how == "eq" ? value != wanted : value.rfind(wanted, 0) != 0) {
      return policy_refusal("Policy Condition failed: [\"" + std::string(how) + "\", \"$" + name + "\", \"" + wanted + "\"]");
    }
    return std::nullopt;
  };
  for (const auto& condition : policy["conditions"]) {
    std::optional<Refusal> failed;
    if (condition.is_object() && condition.size() == 1 && condition.begin().value().is_string()) {
      failed = check(condition.begin().key(), "eq", condition.begin().value().get<std::string>());
    } else if (condition.is_array() && condition.size() == 3 && condition[0] == "content-length-range" &&
               condition[1].is_number_unsigned() && condition[2].is_number_unsigned()) {
      // Both limits are inclusive: a range of 0 to 100 accepts a file of exactly 100 bytes.
      if (upload.file_size < condition[1].get<std::uint64_t>() || upload.file_size > condition[2].get<std::uint64_t>()) {
        return refuse(400, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size or is below the minimum");
      }
    } else if (condition.is_array() && condition.size() == 3 && condition[0].is_string() && condition[1].is_string() &&
               condition[2].is_string() && (condition[0] == "eq" || condition[0] == "starts-with")) {
      failed = check(condition[1].get<std::string>(), condition[0].get<std::string>(), condition[2].get<std::string>());
    } else {
      // An unknown condition refuses the upload; skipping it would quietly drop a limit that the
      // policy's signer had set.
      return refuse(400, "InvalidPolicyDocument", "a policy condition is not understood: " + condition.dump());
    }
    if (failed) return failed;
  }
  for (const auto& [name, value] : upload.fields) {
    const auto lowered = lower(name);
    // The policy cannot name its own signature or itself, and the file is measured by its size, so
    // these need no condition. Names starting with "x-ignore-" are exempt too.
    if (lowered == "policy" || lowered == "x-amz-signature" || lowered == "file" || lowered.rfind("x-ignore-", 0) == 0) {
      continue;
    }
    // A field such as "acl" that the policy does not mention is refused, so a browser cannot add
    // settings the signer never agreed to.
    if (std::find(covered.begin(), covered.end(), lowered) == covered.end()) {
      return policy_refusal("Extra input fields: " + name);
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::services::sigv4
