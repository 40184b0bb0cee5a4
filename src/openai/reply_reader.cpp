#include "openai/reply_reader.h"

#include <cstdint>
#include <limits>
#include <string>

#include "openai/json_input.h"

namespace openai {

namespace {

using nlohmann::json;

// Checks the known members of one JSON object against the kinds the reply
// record gives them. Every check accepts an absent or null member.
class Members {
 public:
  Members(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

  // The member `key`, or null when it is absent.
  const json& Get(const char* key) const {
    static const json kNull;
    auto it = object_.find(key);
    return it == object_.end() ? kNull : *it;
  }
  std::string PathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  base::MaybeError Text(const char* key, std::string* out = nullptr) const {
    const json& value = Get(key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return Mismatch(PathOf(key), value, "text");
    if (out != nullptr) *out = value.get<std::string>();
    return std::nullopt;
  }
  base::MaybeError Integer(const char* key) const {
    const json& value = Get(key);
    bool fits = value.is_number_integer() &&
                (!value.is_number_unsigned() ||
                 value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max());
    if (value.is_null() || fits) return std::nullopt;
    return Mismatch(PathOf(key), value, "an integer");
  }
  base::MaybeError Object(const char* key) const {
    const json& value = Get(key);
    if (value.is_null() || value.is_object()) return std::nullopt;
    return Mismatch(PathOf(key), value, "an object");
  }
  base::MaybeError Array(const char* key) const {
    const json& value = Get(key);
    if (value.is_null() || value.is_array()) return std::nullopt;
    return Mismatch(PathOf(key), value, "an array");
  }

  static base::Error Mismatch(const std::string& path, const json& value,
                              std::string_view expected) {
    return base::Error{"cannot read the reply: " + (path.empty() ? "the JSON value" : path) +
                       " is " + DescribeJsonKind(value) + ", not " + std::string(expected)};
  }

 private:
  const json& object_;
  std::string path_;
};

// The first error among the checks, in the order given.
template <typename... Checks>
base::MaybeError FirstError(Checks&&... checks) {
  base::MaybeError error;
  ((error = error ? error : checks()), ...);
  return error;
}

base::MaybeError CheckContentParts(const json& parts, const std::string& path) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const json& part = parts[i];
    std::string part_path = path + "[" + std::to_string(i) + "]";
    if (part.is_null()) continue;
    if (!part.is_object()) return Members::Mismatch(part_path, part, "a content part object");
    Members members(part, part_path);
    if (auto error =
            FirstError([&] { return members.Text("type"); }, [&] { return members.Text("text"); },
                       [&] { return members.Object("image_url"); })) {
      return error;
    }
    const json& image = members.Get("image_url");
    if (image.is_null()) continue;
    Members image_members(image, members.PathOf("image_url"));
    if (auto error = FirstError([&] { return image_members.Text("url"); },
                                [&] { return image_members.Text("detail"); })) {
      return error;
    }
  }
  return std::nullopt;
}

base::MaybeError ReadMessage(const json& message, const std::string& path, ChatMessage& out) {
  Members members(message, path);
  if (auto error = members.Text("role", &out.role)) return error;
  const json& content = members.Get("content");
  if (content.is_string()) {
    out.content = content.get<std::string>();
    return std::nullopt;
  }
  // A list of content parts carries no plain text: the text stays empty.
  if (content.is_array()) return CheckContentParts(content, members.PathOf("content"));
  if (content.is_null()) return std::nullopt;
  return Members::Mismatch(members.PathOf("content"), content, "text or a list of content parts");
}

base::MaybeError ReadChoice(const json& choice, const std::string& path,
                            ChatCompletionChoice& out) {
  if (choice.is_null()) return std::nullopt;
  if (!choice.is_object()) return Members::Mismatch(path, choice, "an object");
  Members members(choice, path);
  if (auto error = FirstError([&] { return members.Integer("index"); },
                              [&] { return members.Object("message"); },
                              [&] { return members.Text("finish_reason"); },
                              [&] { return members.Object("logprobs"); })) {
    return error;
  }
  const json& message = members.Get("message");
  if (message.is_null()) return std::nullopt;
  return ReadMessage(message, members.PathOf("message"), out.message);
}

base::MaybeError CheckUsage(const Members& reply) {
  if (auto error = reply.Object("usage")) return error;
  const json& usage = reply.Get("usage");
  if (usage.is_null()) return std::nullopt;
  Members members(usage, "usage");
  return FirstError([&] { return members.Integer("prompt_tokens"); },
                    [&] { return members.Integer("completion_tokens"); },
                    [&] { return members.Integer("total_tokens"); });
}

}  // namespace

base::Result<ChatCompletionReply> ReadReply(std::string_view body) {
  base::Result<json> value = ReadFirstJsonValue(body);
  if (!value) return value.error();
  ChatCompletionReply reply;
  if (value->is_null()) return reply;
  if (!value->is_object()) return Members::Mismatch("", *value, "an object");

  Members members(*value, "");
  if (auto error = FirstError(
          [&] { return members.Text("id"); }, [&] { return members.Text("object"); },
          [&] { return members.Integer("created"); }, [&] { return members.Text("model"); },
          [&] { return members.Array("choices"); }, [&] { return CheckUsage(members); },
          [&] { return members.Text("system_fingerprint"); })) {
    return *error;
  }
  const json& choices = members.Get("choices");
  if (choices.is_null()) return reply;
  reply.choices.resize(choices.size());
  for (std::size_t i = 0; i < choices.size(); ++i) {
    std::string path = "choices[" + std::to_string(i) + "]";
    if (auto error = ReadChoice(choices[i], path, reply.choices[i])) return *error;
  }
  return reply;
}

}  // namespace openai
