// Signature V4: AWS's published S3 examples (header and pre-signed), and the checks the
// object store makes on requests and browser-upload policies.
#include <gtest/gtest.h>

#include <variant>

#include "core/sigv4.hpp"

namespace quorvel::services::sigv4 {
namespace {

// The example credentials of AWS's S3 signing documentation.
const Keys kExampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1"};
const std::string kExampleDate = "20130524T000000Z";
const std::int64_t kExampleTime = *parse_amz_date(kExampleDate);

std::string signed_with(const Request& request, const std::vector<std::string>& names, const std::string& payload) {
  const auto scope = credential_scope("20130524", "us-east-1");
  return signature(kExampleKeys.secret_access_key, "20130524", "us-east-1",
                   string_to_sign(kExampleDate, scope, canonical_request(request, names, payload)));
}

TEST(sigv4_test, signs_the_published_s3_header_examples) {
  const std::string welcome_hash = sha256_hex("Welcome to Amazon S3.");
  const struct {
    const char* what;
    Request request;
    std::vector<std::string> signed_headers;
    std::string payload;
    std::string signature;
  } cases[] = {
      {"GET object with a range",
       {"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}, {"Range", "bytes=0-9"},
                                 {"x-amz-content-sha256", std::string(kEmptyPayloadHash)}, {"x-amz-date", kExampleDate}}},
       {"host", "range", "x-amz-content-sha256", "x-amz-date"},
       std::string(kEmptyPayloadHash),
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT object whose key needs encoding",
       {"PUT", "/test$file.text", {}, {{"Host", "examplebucket.s3.amazonaws.com"}, {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                                       {"x-amz-date", kExampleDate}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                                       {"x-amz-content-sha256", welcome_hash}}},
       {"date", "host", "x-amz-content-sha256", "x-amz-date", "x-amz-storage-class"},
       welcome_hash,
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET bucket lifecycle (a parameter without a value)",
       {"GET", "/", {{"lifecycle", ""}}, {{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", kExampleDate},
                                          {"x-amz-content-sha256", std::string(kEmptyPayloadHash)}}},
       {"host", "x-amz-content-sha256", "x-amz-date"},
       std::string(kEmptyPayloadHash),
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"list objects (parameters sorted)",
       {"GET", "/", {{"prefix", "J"}, {"max-keys", "2"}}, {{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", kExampleDate},
                                                          {"x-amz-content-sha256", std::string(kEmptyPayloadHash)}}},
       {"host", "x-amz-content-sha256", "x-amz-date"},
       std::string(kEmptyPayloadHash),
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  EXPECT_EQ(welcome_hash, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(signed_with(c.request, c.signed_headers, c.payload), c.signature);
  }
}

TEST(sigv4_test, presigns_the_published_s3_url_example) {
  const auto url = presigned_url("https://examplebucket.s3.amazonaws.com", "GET", "/test.txt", kExampleKeys, kExampleTime, 86400);
  EXPECT_EQ(url,
            "https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Date=20130524T000000Z"
            "&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
            "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(sigv4_test, uri_encoding_keeps_only_unreserved_characters) {
  EXPECT_EQ(uri_encode("a b+c/d~e_f.g-h", true), "a%20b%2Bc/d~e_f.g-h");
  EXPECT_EQ(uri_encode("a/b", false), "a%2Fb");
  EXPECT_EQ(uri_encode("报告.pdf", true), "%E6%8A%A5%E5%91%8A.pdf");
}

// The published GET example as the object store receives it.
Request example_get() {
  return {"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}, {"Range", "bytes=0-9"},
                                   {"x-amz-content-sha256", std::string(kEmptyPayloadHash)}, {"x-amz-date", kExampleDate},
                                   {"Authorization", "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
                                                     "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
                                                     "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"}}};
}

Request presigned_example() {
  return {"GET", "/test.txt",
          {{"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
           {"X-Amz-Credential", "AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request"},
           {"X-Amz-Date", kExampleDate},
           {"X-Amz-Expires", "86400"},
           {"X-Amz-SignedHeaders", "host"},
           {"X-Amz-Signature", "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"}},
          {{"Host", "examplebucket.s3.amazonaws.com"}}};
}

void set_header(Request& request, const std::string& name, const std::string& value) {
  for (auto& [key, old] : request.headers) {
    if (key == name) old = value;
  }
}

void set_param(Request& request, const std::string& name, const std::string& value) {
  for (auto& [key, old] : request.query) {
    if (key == name) old = value;
  }
}

TEST(sigv4_test, accepts_the_published_requests_within_their_time) {
  const auto header = verify_request(example_get(), kExampleKeys, kExampleTime + 14 * 60);
  ASSERT_TRUE(std::holds_alternative<Accepted>(header)) << std::get<Refusal>(header).message;
  EXPECT_EQ(std::get<Accepted>(header).payload_sha256, std::string(kEmptyPayloadHash));

  const auto query = verify_request(presigned_example(), kExampleKeys, kExampleTime + 86400);
  ASSERT_TRUE(std::holds_alternative<Accepted>(query)) << std::get<Refusal>(query).message;
  EXPECT_FALSE(std::get<Accepted>(query).payload_sha256);  // a pre-signed URL signs no body
}

TEST(sigv4_test, refuses_requests_that_do_not_hold) {
  const auto other_region = Keys{kExampleKeys.access_key_id, kExampleKeys.secret_access_key, "eu-west-1"};
  const auto other_secret = Keys{kExampleKeys.access_key_id, "another secret", "us-east-1"};
  const struct {
    const char* what;
    Request request;
    Keys keys;
    std::int64_t now;
    std::string code;
  } cases[] = {
      {"a signature one digit off",
       [] {
         auto r = example_get();
         auto& authorization = r.headers.back().second;
         authorization.back() = authorization.back() == '1' ? '2' : '1';
         return r;
       }(),
       kExampleKeys, kExampleTime, "SignatureDoesNotMatch"},
      {"a signed header changed", [] { auto r = example_get(); set_header(r, "Range", "bytes=0-99"); return r; }(),
       kExampleKeys, kExampleTime, "SignatureDoesNotMatch"},
      {"another secret", example_get(), other_secret, kExampleTime, "SignatureDoesNotMatch"},
      {"another key id", example_get(), Keys{"AKIAOTHER", kExampleKeys.secret_access_key, "us-east-1"}, kExampleTime,
       "InvalidAccessKeyId"},
      {"another region", example_get(), other_region, kExampleTime, "AuthorizationHeaderMalformed"},
      {"a clock 16 minutes ahead", example_get(), kExampleKeys, kExampleTime + 16 * 60, "RequestTimeTooSkewed"},
      {"a clock 16 minutes behind", example_get(), kExampleKeys, kExampleTime - 16 * 60, "RequestTimeTooSkewed"},
      {"no payload hash",
       [] {
         auto r = example_get();
         r.headers.erase(r.headers.begin() + 2);
         return r;
       }(),
       kExampleKeys, kExampleTime, "InvalidRequest"},
      {"an expired pre-signed URL", presigned_example(), kExampleKeys, kExampleTime + 86401, "AccessDenied"},
      {"a pre-signed URL from the future", presigned_example(), kExampleKeys, kExampleTime - 16 * 60, "AccessDenied"},
      {"a pre-signed URL whose expiry was stretched",
       [] { auto r = presigned_example(); set_param(r, "X-Amz-Expires", "86500"); return r; }(), kExampleKeys,
       kExampleTime + 86450, "SignatureDoesNotMatch"},
      {"a pre-signed URL living over seven days",
       [] { auto r = presigned_example(); set_param(r, "X-Amz-Expires", "604801"); return r; }(), kExampleKeys,
       kExampleTime, "AuthorizationQueryParametersError"},
      {"a pre-signed URL used for another path", [] { auto r = presigned_example(); r.path = "/other.txt"; return r; }(),
       kExampleKeys, kExampleTime, "SignatureDoesNotMatch"},
      {"a pre-signed URL used for another method", [] { auto r = presigned_example(); r.method = "PUT"; return r; }(),
       kExampleKeys, kExampleTime, "SignatureDoesNotMatch"},
      {"no signature at all", Request{"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}}}, kExampleKeys,
       kExampleTime, "AccessDenied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto verdict = verify_request(c.request, c.keys, c.now);
    ASSERT_TRUE(std::holds_alternative<Refusal>(verdict));
    EXPECT_EQ(std::get<Refusal>(verdict).code, c.code) << std::get<Refusal>(verdict).message;
  }
}

TEST(sigv4_test, payload_hash_modes_are_told_apart) {
  const Keys keys{"QUORVELTESTKEY", "test secret", "us-east-1"};
  const struct {
    std::string payload;
    bool has_hash;
    bool chunked;
  } cases[] = {
      {std::string(kUnsignedPayload), false, false},
      {"STREAMING-UNSIGNED-PAYLOAD-TRAILER", false, true},
      {sha256_hex("bytes"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    Request request{"PUT", "/quorvel/a.txt", {}, {{"host", "127.0.0.1:8171"}}};
    for (auto& header : authorization_headers(request, keys, kExampleTime, c.payload)) request.headers.push_back(header);
    const auto verdict = verify_request(request, keys, kExampleTime);
    ASSERT_TRUE(std::holds_alternative<Accepted>(verdict)) << std::get<Refusal>(verdict).message;
    EXPECT_EQ(std::get<Accepted>(verdict).payload_sha256.has_value(), c.has_hash);
    EXPECT_EQ(std::get<Accepted>(verdict).aws_chunked, c.chunked);
  }
}

// A browser upload as the chat service hands it out, with the form fields a browser adds.
PostUpload upload_form(std::int64_t now, const std::string& key, std::size_t size) {
  const Keys keys{"QUORVELTESTKEY", "test secret", "us-east-1"};
  PostUpload upload{presigned_post_fields("quorvel", "upload/u1/", 1000, keys, now, 600), "quorvel", size};
  upload.fields.emplace_back("key", key);
  upload.fields.emplace_back("Content-Type", "image/png");
  return upload;
}

TEST(sigv4_test, post_policy_admits_only_what_it_names) {
  const Keys keys{"QUORVELTESTKEY", "test secret", "us-east-1"};
  const auto t = kExampleTime;
  EXPECT_FALSE(verify_post(upload_form(t, "upload/u1/a.png", 1000), keys, t + 599));

  const struct {
    const char* what;
    PostUpload upload;
    std::int64_t now;
    std::string code;
  } cases[] = {
      {"a key outside the prefix", upload_form(t, "upload/u2/a.png", 10), t, "AccessDenied"},
      {"a file over the range", upload_form(t, "upload/u1/a.png", 1001), t, "EntityTooLarge"},
      {"an expired policy", upload_form(t, "upload/u1/a.png", 10), t + 600, "AccessDenied"},
      {"another bucket", [&] { auto u = upload_form(t, "upload/u1/a.png", 10); u.bucket = "other"; return u; }(), t,
       "AccessDenied"},
      {"a field the policy does not name",
       [&] { auto u = upload_form(t, "upload/u1/a.png", 10); u.fields.emplace_back("acl", "public-read"); return u; }(), t,
       "AccessDenied"},
      {"a policy changed after signing",
       [&] {
         auto u = upload_form(t, "upload/u1/a.png", 10);
         for (auto& [name, value] : u.fields) {
           if (name == "policy") value[10] = value[10] == 'A' ? 'B' : 'A';
         }
         return u;
       }(),
       t, "SignatureDoesNotMatch"},
      {"no key", [&] { auto u = upload_form(t, "x", 10); u.fields.erase(u.fields.end() - 2); return u; }(), t,
       "InvalidArgument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refusal = verify_post(c.upload, keys, c.now);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, c.code) << refusal->message;
  }
}

TEST(sigv4_test, dates_parse_only_in_their_exact_forms) {
  EXPECT_EQ(parse_amz_date("20130524T000000Z"), 1369353600);
  EXPECT_EQ(parse_iso8601("2013-05-24T00:00:00.000Z"), 1369353600);
  EXPECT_EQ(parse_iso8601("2013-05-24T00:00:00Z"), 1369353600);
  for (const auto* bad : {"20130524T000000", "2013-05-24T000000Z", "20131324T000000Z", "2013052AT000000Z"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_amz_date(bad));
  }
  EXPECT_FALSE(parse_iso8601("2013-05-24 00:00:00Z"));
  EXPECT_FALSE(parse_iso8601("2013-05-24T00:00:00.Z"));
  EXPECT_EQ(amz_date(1369353600), "20130524T000000Z");
}

}  // namespace
}  // namespace quorvel::services::sigv4
