// The tokenizer's comment states: the markup declaration open state that
// "<!" leads to, the bogus comment state and the comment states.
#include <string>

#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

// Bogus comment state
void Tokenizer::Impl::BogusCommentState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else if (c == 0) {
    comment.append(kReplacement);
  } else {
    comment.push_back(static_cast<char>(c));
  }
}

// Markup declaration open state
void Tokenizer::Impl::MarkupDeclarationOpenState() {
  const std::string_view rest = Rest();
  if (rest.starts_with("--")) {
    pos += 2;
    StartComment();
    state = State::kCommentStart;
  } else if (StartsWithIgnoringCase(rest, "doctype")) {
    pos += 7;
    state = State::kDoctype;
  } else if (rest.starts_with("[CDATA[")) {
    pos += 7;
    if (cdata_allowed) {
      state = State::kCdataSection;
    } else {
      StartComment();
      comment = "[CDATA[";
      state = State::kBogusComment;
    }
  } else {
    StartComment();
    state = State::kBogusComment;
  }
}

// Comment start state
void Tokenizer::Impl::CommentStartState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentStartDash;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment start dash state
void Tokenizer::Impl::CommentStartDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentEnd;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.push_back('-');
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment state. Fast path: a bulk scan up to the next '<', '-' or NUL.
void Tokenizer::Impl::CommentState() {
  const size_t end = FindStop(in, pos, size, '<', '-');
  comment.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (c == '<') {
    comment.push_back('<');
    state = State::kCommentLessThanSign;
  } else if (c == '-') {
    state = State::kCommentEndDash;
  } else if (c == 0) {
    comment.append(kReplacement);
  } else {
    EmitCommentAndEof();
  }
}

// Comment less-than sign state
void Tokenizer::Impl::CommentLessThanSignState() {
  const int c = Consume();
  if (c == '!') {
    comment.push_back('!');
    state = State::kCommentLessThanSignBang;
  } else if (c == '<') {
    comment.push_back('<');
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment less-than sign bang state
void Tokenizer::Impl::CommentLessThanSignBangState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentLessThanSignBangDash;
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment less-than sign bang dash state
void Tokenizer::Impl::CommentLessThanSignBangDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentLessThanSignBangDashDash;
  } else {
    Reconsume(c);
    state = State::kCommentEndDash;
  }
}

// Comment less-than sign bang dash dash state: whatever comes ('>', the end
// of the input or a nested-comment parse error), the comment end state
// takes it.
void Tokenizer::Impl::CommentLessThanSignBangDashDashState() { state = State::kCommentEnd; }

// Comment end dash state
void Tokenizer::Impl::CommentEndDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentEnd;
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.push_back('-');
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment end state
void Tokenizer::Impl::CommentEndState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == '!') {
    state = State::kCommentEndBang;
  } else if (c == '-') {
    comment.push_back('-');
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.append("--");
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment end bang state
void Tokenizer::Impl::CommentEndBangState() {
  const int c = Consume();
  if (c == '-') {
    comment.append("--!");
    state = State::kCommentEndDash;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.append("--!");
    Reconsume(c);
    state = State::kComment;
  }
}

void Tokenizer::Impl::RunCommentStates() {
  do {
    switch (state) {
      NEWSBRIEF_HTML_TOKENIZER_STATES(NEWSBRIEF_HTML_TOKENIZER_SKIP, NEWSBRIEF_HTML_TOKENIZER_SKIP,
                                      NEWSBRIEF_HTML_TOKENIZER_CASE, NEWSBRIEF_HTML_TOKENIZER_SKIP)
      default:
        return;
    }
  } while (!emitted);
}

}  // namespace html
