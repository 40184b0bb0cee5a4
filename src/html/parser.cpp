/*
 * Alternates between tokenizer and tree builder, one token at a time, until the builder has
 * processed the end-of-file token or reports that it stopped.
 */
#include "html/parser.h"

#include "html/tokenizer.h"
#include "html/tree_builder.h"

namespace html {

Document Parse(std::string_view bytes, ParseOptions options) {
  Document document;
  Tokenizer tokenizer(bytes);
  TreeBuilder builder(document, &tokenizer, options.scripting);
  builder.SetHeadObserver(options.head_observer);
  builder.SetReconstructionBudget(kMinReconstructionBudget + bytes.size() / 8);
  builder.SetCopyBudget(kMinCopyBudget + bytes.size());
  bool cdata_allowed = false;
  tokenizer.SetCdataAllowed(false);
  for (;;) {
    // Asked before each token, because processing the last one may have changed the answer; the
    // tokenizer is told only when it differs.
    if (builder.CdataAllowed() != cdata_allowed) {
      cdata_allowed = !cdata_allowed;
      tokenizer.SetCdataAllowed(cdata_allowed);
    }
    const Token& token = tokenizer.Next();
    builder.Process(TreeToken::FromToken(token));
    if (token.type == TokenType::kEndOfFile || builder.stopped()) break;
  }
  return document;
}

}  // namespace html
