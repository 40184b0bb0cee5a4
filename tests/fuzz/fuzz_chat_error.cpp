// Fuzzes the reader of failed chat answers: the same message as the reader
// that builds the whole value first (see chat_reader_oracle.h for the
// differences allowed), and no piece of the key in an excerpt of the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat_reader_oracle.h"
#include "dom_chat_reader.h"
#include "openai/error_reader.h"

namespace {

// A key of the form the service issues; the seeds echo pieces of it.
constexpr std::string_view kKey = "sk-Xq7Lm2Pz9Rt4Vb8Nc1Kd6Wf3Hj5Gs0Ya2Ue7Io9Ow4Ep1Qr6";
constexpr std::string_view kNoErrorObject = "no error object in the reply: ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chat_oracle;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string message = openai::ReadErrorMessage(body);
  const std::string dom = dom_reader::ReadErrorMessage(body);

  if (dom != kOutOfRange) {
    if (IsSyntax(dom)) {
      ExpectSameSyntaxError(message, dom, size);
    } else if (message != dom) {
      Differ("messages differ", message, dom);
    }
  }

  const std::string masked = openai::ReadErrorMessage(body, kKey);
  if (masked.starts_with(kNoErrorObject)) {
    for (std::size_t at = 0; at + 8 <= kKey.size(); ++at) {
      if (masked.find(kKey.substr(at, 8)) != std::string::npos) {
        Differ("a piece of the key is shown", masked, kKey.substr(at, 8));
      }
    }
  } else if (masked != message) {
    Differ("the key changes the message", masked, message);
  }
  return 0;
}
