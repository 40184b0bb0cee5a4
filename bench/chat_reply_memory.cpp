// Peak memory of reading one hostile chat answer, for /usr/bin/time -v:
//   chat_reply_memory choices|nulls|ordinary reply|error MiB [dom]
// builds the body in memory ("choices": {"choices":[{},{},... ; "nulls":
// null,null,... ; "ordinary": a usual completion padded to size) and reads it
// once as a reply or as an error envelope, with the token readers or (dom)
// with the readers that build the whole value first. Compare the peak with
// the body's own size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dom_chat_reader.h"
#include "openai/error_reader.h"
#include "openai/reply_reader.h"

namespace {

std::string Body(std::string_view shape, std::size_t bytes) {
  std::string body;
  body.reserve(bytes + 64);
  if (shape == "choices") {
    body = R"({"choices":[)";
    while (body.size() < bytes) body += "{},";
    body += "{}]}";
  } else if (shape == "nulls") {
    while (body.size() < bytes) body += "null,";
  } else {
    body = R"({"choices":[{"message":{"role":"assistant","content":"brief"}}],"pad":")";
    body.append(bytes > body.size() ? bytes - body.size() : 0, 'x');
    body += "\"}";
  }
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s choices|nulls|ordinary reply|error MiB [dom]\n", argv[0]);
    return 2;
  }
  const bool dom = argc == 5 && std::string_view(argv[4]) == "dom";
  const std::string body = Body(argv[1], std::strtoull(argv[3], nullptr, 10) << 20);
  std::string outcome;
  if (std::string_view(argv[2]) == "reply" && dom) {
    auto reply = dom_reader::ReadReply(body);
    outcome = reply ? std::to_string(reply->choices.size()) + " choices" : reply.error().text;
  } else if (std::string_view(argv[2]) == "reply") {
    auto reply = openai::ReadReply(body);
    outcome = reply ? std::to_string(reply->choices.size()) + " choices" : reply.error().text;
  } else {
    outcome = (dom ? dom_reader::ReadErrorMessage(body) : openai::ReadErrorMessage(body));
    outcome.resize(std::min<std::size_t>(outcome.size(), 80));
  }
  std::printf("body %zu bytes: %s\n", body.size(), outcome.c_str());
  return 0;
}
