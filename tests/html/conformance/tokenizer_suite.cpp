// The html5lib tokenizer suite: every tokenizer/*.test file, each test in each
// of its initial states. Token lists are compared with adjacent character
// tokens merged; parse errors are not compared.
//
// Skipped, and counted as such: the xmlViolation file (its expectations
// assume an XML infoset coercion the parser does not do) and tests whose
// input or output holds a lone surrogate, which no UTF-8 byte string can
// carry.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "html/tokenizer.h"
#include "suites.h"

namespace {

using nlohmann::json;

// Resolves the second level of "\uHHHH" escapes of a doubleEscaped test.
// Nothing when the text holds a lone surrogate.
std::optional<std::string> Unescape(const std::string& s) {
  std::string out;
  auto hex4 = [&](size_t at, unsigned& value) {
    if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return false;
    value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
      const char c = s[i];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
  };
  for (size_t i = 0; i < s.size();) {
    unsigned cp = 0;
    // Whatever is no escape is copied byte by byte, so UTF-8 text and a backslash before another
    // letter come through unchanged.
    if (!hex4(i, cp)) {
      out.push_back(s[i++]);
      continue;
    }
    i += 6;
    // A high surrogate needs a low one right after it. Each carries ten bits: D83D and DE00 give
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low = 0;
      if (!hex4(i, low) || low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      i += 6;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      // A low surrogate that no high one led up to.
      return std::nullopt;
    }
    base::AppendUtf8(cp, out);
  }
  return out;
}

// Applies Unescape to every string inside `j`; false on a lone surrogate.
bool UnescapeAll(json& j) {
  if (j.is_string()) {
    std::optional<std::string> s = Unescape(j.get<std::string>());
    if (!s) return false;
    j = *s;
    return true;
  }
  if (j.is_array()) {
    for (json& e : j) {
      if (!UnescapeAll(e)) return false;
    }
  } else if (j.is_object()) {
    // Keys are unescaped as well as values, and a key cannot be changed in place, so the object is
    // built anew. It replaces the old one only once every entry has come through.
    json copy = json::object();
    for (auto& [key, value] : j.items()) {
      std::optional<std::string> k = Unescape(key);
      json v = value;
      if (!k || !UnescapeAll(v)) return false;
      copy[*k] = v;
    }
    j = copy;
  }
  // Numbers, booleans and null hold no text and stay as they are.
  return true;
}

// Maps the state names used in the test files onto the tokenizer's states. A name that is not
// listed gives nothing, which RunFile counts as a failure.
std::optional<html::Tokenizer::State> StateNamed(const std::string& name) {
  using State = html::Tokenizer::State;
  if (name == "Data state") return State::kData;
  if (name == "PLAINTEXT state") return State::kPlaintext;
  if (name == "RCDATA state") return State::kRcdata;
  if (name == "RAWTEXT state") return State::kRawtext;
  if (name == "Script data state") return State::kScriptData;
  if (name == "CDATA section state") return State::kCdataSection;
  return std::nullopt;
}

// Runs the tokenizer to the end of the input and writes its tokens in the JSON form of the test
// files, so that RunFile can compare the two with ==. A null `last_start_tag` leaves the tokenizer
// without one.
json Tokenize(const std::string& input, html::Tokenizer::State state,
              const std::string* last_start_tag) {
  html::Tokenizer tokenizer(input);
  tokenizer.SetState(state);
  if (last_start_tag) tokenizer.SetLastStartTag(*last_start_tag);
  json out = json::array();
  std::string characters;
  // Text is gathered over successive character tokens and written as one entry when another kind
  // of token comes. How the tokenizer cuts up its text thus makes no difference: "a" then "b" is
  // written as "ab".
  auto flush = [&] {
    if (characters.empty()) return;
    out.push_back(json::array({"Character", characters}));
    characters.clear();
  };
  // Keeps a missing identifier (null) apart from one that is present but empty ("").
  auto text_or_null = [](bool present, std::string_view s) {
    return present ? json(std::string(s)) : json(nullptr);
  };
  for (;;) {
    const html::Token& t = tokenizer.Next();
    if (t.type == html::TokenType::kCharacters) {
      characters.append(t.data);
      continue;
    }
    // This comes before the switch so that text stands ahead of the token that ended it, and so
    // that text at the very end of the input is written before the function returns.
    flush();
    switch (t.type) {
      // The last field is true for a correct doctype, hence the negated quirks flag.
      case html::TokenType::kDoctype:
        // A doctype name, once started, is never empty: empty means missing.
        out.push_back(json::array({"DOCTYPE", text_or_null(!t.name.empty(), t.name),
                                   text_or_null(t.has_public_id, t.public_id),
                                   text_or_null(t.has_system_id, t.system_id), !t.force_quirks}));
        break;
      case html::TokenType::kStartTag: {
        // Attributes go into a JSON object, so their order plays no part in the comparison.
        json attributes = json::object();
        for (const html::Attribute& a : t.attributes) {
          attributes[std::string(a.name)] = std::string(a.value);
        }
        json tag = json::array({"StartTag", std::string(t.name), attributes});
        // The fourth element is there only for a self-closing tag; other start tags have three,
        // and a false here would make them unequal.
        if (t.self_closing) tag.push_back(true);
        out.push_back(tag);
        break;
      }
      case html::TokenType::kEndTag:
        out.push_back(json::array({"EndTag", std::string(t.name)}));
        break;
      case html::TokenType::kComment:
        out.push_back(json::array({"Comment", std::string(t.data)}));
        break;
      // Character tokens were taken care of above, before the switch.
      case html::TokenType::kCharacters:
        break;
      // The end of the file is not written as a token; it only ends the list.
      case html::TokenType::kEndOfFile:
        return out;
    }
  }
}

// Expected output with its character tokens merged, as the files promise but
// do not always deliver.
json MergeCharacters(const json& tokens) {
  // Puts the expected list into the form Tokenize gives: ["Character","a"], ["Character","b"]
  // becomes ["Character","ab"]. Without this a test could fail on the split alone.
  json out = json::array();
  for (const json& t : tokens) {
    if (t[0] == "Character" && !out.empty() && out.back()[0] == "Character") {
      out.back()[1] = out.back()[1].get<std::string>() + t[1].get<std::string>();
    } else {
      out.push_back(t);
    }
  }
  return out;
}

// Adds the results of one file to `counts`. The unit is a test in one initial state, so a test
// with three states adds three.
void RunFile(const std::filesystem::path& path, SuiteCounts& counts) {
  std::ifstream file(path);
  json doc;
  try {
    doc = json::parse(file);
  } catch (const json::exception& e) {
    // A file that cannot be read or parsed is one failure, so a damaged checkout does not look
    // like a pass.
    std::printf("tokenizer FAIL %s: unreadable: %s\n", path.filename().c_str(), e.what());
    ++counts.failed;
    return;
  }
  if (!doc.contains("tests")) {
    // With neither key present this is a null value of size 0, and nothing is added.
    const json& tests = doc.contains("xmlViolationTests") ? doc["xmlViolationTests"] : json();
    counts.skipped += static_cast<long>(tests.size());
    return;
  }
  for (const json& test : doc["tests"]) {
    const std::string description = test.value("description", "");
    // A test that names no initial state runs once, from the data state.
    const std::vector<std::string> states =
        test.value("initialStates", std::vector<std::string>{"Data state"});
    json input = test["input"];
    json expected = test["output"];
    // Both sides are unescaped only when the test asks for it. If either fails, the test is
    // dropped whole, so a value changed halfway is never compared.
    if (test.value("doubleEscaped", false) && (!UnescapeAll(input) || !UnescapeAll(expected))) {
      counts.skipped += static_cast<long>(states.size());
      continue;
    }
    expected = MergeCharacters(expected);
    std::optional<std::string> last_start_tag;
    if (test.contains("lastStartTag")) last_start_tag = test["lastStartTag"].get<std::string>();
    for (const std::string& state_name : states) {
      std::optional<html::Tokenizer::State> state = StateNamed(state_name);
      // An unknown state is a failure and not a skip, so a state that StateNamed does not map gets
      // noticed.
      if (!state) {
        std::printf("tokenizer FAIL %s: %s: unknown state %s\n", path.filename().c_str(),
                    description.c_str(), state_name.c_str());
        ++counts.failed;
        continue;
      }
      const json actual =
          Tokenize(input.get<std::string>(), *state, last_start_tag ? &*last_start_tag : nullptr);
      if (actual == expected) {
        ++counts.passed;
        continue;
      }
      ++counts.failed;
      std::printf("tokenizer FAIL %s: %s [%s]\n  input:    %s\n  expected: %s\n  actual:   %s\n",
                  path.filename().c_str(), description.c_str(), state_name.c_str(),
                  input.dump().c_str(), expected.dump().c_str(), actual.dump().c_str());
    }
  }
}

}  // namespace

SuiteCounts RunTokenizerSuite(const std::string& root) {
  SuiteCounts counts;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives an empty range and does not
  // throw; the counts then stay at zero.
  for (const auto& entry : std::filesystem::directory_iterator(root + "/tokenizer", ec)) {
    if (entry.path().extension() == ".test") files.push_back(entry.path());
  }
  // The order of a directory listing is unspecified; sorting keeps the output of two runs
  // comparable.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) RunFile(path, counts);
  std::printf("tokenizer: %ld passed, %ld failed, %ld skipped\n", counts.passed, counts.failed,
              counts.skipped);
  return counts;
}
