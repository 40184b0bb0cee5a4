#include "html/parser.h"

#include "html/tokenizer.h"
#include "html/tree_builder.h"

namespace html {

Document Parse(std::string_view bytes, ParseOptions options) {
  Document document;
  Tokenizer tokenizer(bytes);
  TreeBuilder builder(document, &tokenizer, options.scripting);
  builder.SetHeadObserver(options.headObserver);
  builder.SetReconstructionBudget(kMinReconstructionBudget + bytes.size() / 8);
  builder.SetCopyBudget(kMinCopyBudget + bytes.size());
  bool cdataAllowed = false;
  tokenizer.SetCdataAllowed(false);
  for (;;) {
    if (builder.CdataAllowed() != cdataAllowed) {
      cdataAllowed = !cdataAllowed;
      tokenizer.SetCdataAllowed(cdataAllowed);
    }
    const Token& token = tokenizer.Next();
    builder.Process(TreeToken::FromToken(token));
    if (token.type == TokenType::kEndOfFile || builder.stopped()) break;
  }
  return document;
}

}  // namespace html
