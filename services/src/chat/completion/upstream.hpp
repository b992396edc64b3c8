// An OpenAI-compatible upstream (llama.cpp server, Ollama, a hosted API): the request goes to
// URL + "/chat/completions" with the mapped model name, always streamed, and its pieces are
// handed on as they arrive.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "chat/completion/reply_stream.hpp"
#include "core/settings.hpp"

namespace quorvel::services {

class UpstreamSource : public ReplySource {
public:
  // `stopping` ends waiting replies when the service shuts down.
  UpstreamSource(const Settings& settings, const std::atomic<bool>& stopping);
  Result<std::unique_ptr<ReplyStream>> open(const CompletionRequest& request) override;

  // The upstream's name for a model of the front end: the mapping, else its "*" entry, else
  // the name itself.
  std::string upstream_model(const std::string& model) const;

private:
  std::string origin_;       // scheme://host[:port]
  std::string path_prefix_;  // path part of the URL, may be empty
  std::string key_;
  std::map<std::string, std::string> models_;
  const std::atomic<bool>& stopping_;
};

}  // namespace quorvel::services
