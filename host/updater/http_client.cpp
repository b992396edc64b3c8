/*
 * Performs one HTTP GET through a libcurl that is opened at run time. get() obtains the shared
 * table of function pointers from curl_library(), sets up a fresh handle for the request and runs
 * it on the calling thread. While curl_easy_perform runs, it calls back into collect(), which
 * fills the response body through a Sink, and keep_going(), which watches the cancel flag.
 * Failures come back in HttpResponse::error, beside whatever status curl recorded.
 */
#include "http_client.hpp"

// Types and constants only: the library itself is opened on the first request.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

namespace quorvel::updater {
namespace {

// libcurl and what it pulls in (two TLS stacks, Kerberos, ...) cost the host about 3 MiB at
// every start, for an update check that may never run. So it is opened when first needed.
struct Curl {
  // Each pointer takes its type from curl's own declaration. decltype does not evaluate its
  // operand, so naming the function here creates no link-time dependency on the library.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// F is deduced from the field passed in, so the untyped address from dlsym is cast to the
// signature that field declares.
template <typename F>
bool bind(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// Loaded and initialised once, on the first call from any thread; null when it cannot be.
const Curl* curl_library() {
  // The static initialiser runs once, with other threads waiting for it. A null result is kept
  // too, so after a failed load later requests fail at once without trying again.
  static const Curl* const loaded = []() -> const Curl* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    // Static because the returned pointer must outlive this lambda.
    static Curl api;
    const bool complete = bind(library, "curl_global_init", api.global_init) &&
                          bind(library, "curl_easy_init", api.easy_init) &&
                          bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
                          bind(library, "curl_easy_setopt", api.easy_setopt) &&
                          bind(library, "curl_easy_perform", api.easy_perform) &&
                          bind(library, "curl_easy_getinfo", api.easy_getinfo) &&
                          bind(library, "curl_easy_strerror", api.easy_strerror) &&
                          bind(library, "curl_slist_append", api.slist_append) &&
                          bind(library, "curl_slist_free_all", api.slist_free_all);
    // Global initialisation has to precede the first easy_init, and it is reached only when every
    // pointer above was bound.
    if (!complete || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &api;
  }();
  return loaded;
}

// Shared between get() and collect() during one transfer. The overflow flag lets get() tell an
// oversized body from other write errors.
struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
};

// A chunk that would pass the limit is refused whole. With a limit of 10 and 6 bytes held, 4 more
// are accepted, while 5 more set overflow and append nothing.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->limit) {
    sink->overflow = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body->append(data, bytes);
  return bytes;
}

// Curl aborts the transfer on a nonzero result, so 1 means stop. A null cancel pointer gives 0,
// which lets the transfer run on.
int keep_going(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

HttpResponse CurlHttpClient::get(const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 std::size_t max_body_bytes) {
  HttpResponse response;
  const Curl* api = curl_library();
  if (!api) {
    response.error = "the network library (libcurl) could not be loaded";
    return response;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api->easy_init(), api->easy_cleanup);
  if (!curl) {
    response.error = "the network library could not start";
    return response;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) list = api->slist_append(list, (name + ": " + value).c_str());
  // Curl keeps a pointer to the header list and does not copy it, so the list must stay alive
  // until the transfer has ended.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, api->slist_free_all);

  Sink sink{&response.body, max_body_bytes};
  api->easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  api->easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list);
  // The setopt function is variadic and reads numeric options as long; the L suffixes keep a plain
  // int from being passed.
  api->easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  api->easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  api->easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeout_seconds_);
  // Keeps curl from using signals for timeouts, which would be unsuitable in a process with
  // several threads.
  api->easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
  api->easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  // Curl leaves progress callbacks off by default; without this line keep_going() would not be
  // called and cancelling would have no effect.
  api->easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &keep_going);
  api->easy_setopt(curl.get(), CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
  const CURLcode code = api->easy_perform(curl.get());
  // Read after failures as well: a body cut off at the limit can carry status 200 together with an
  // error, and Updater::install() relies on that difference.
  api->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  if (sink.overflow) {
    response.error = "the answer is larger than " + std::to_string(max_body_bytes) + " bytes";
  } else if (code != CURLE_OK) {
    response.error = api->easy_strerror(code);
  }
  return response;
}

}  // namespace quorvel::updater
