// The tokenizer's DOCTYPE states: name, public and system identifiers, and
// the bogus DOCTYPE state.
#include <string>

#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

// DOCTYPE state
void Tokenizer::Impl::DoctypeState() {
  const int c = Consume();
  if (c == kEof) {
    StartDoctype();
    EmitDoctypeQuirksAndEof();
  } else {
    if (!IsWhitespace(c)) Reconsume(c);
    state = State::kBeforeDoctypeName;
  }
}

// Before DOCTYPE name state
void Tokenizer::Impl::BeforeDoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  StartDoctype();
  if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    if (c == 0) {
      doctype_name.append(kReplacement);
    } else {
      doctype_name.push_back(Lower(c));
    }
    state = State::kDoctypeName;
  }
}

// DOCTYPE name state
void Tokenizer::Impl::DoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kAfterDoctypeName;
  } else if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == 0) {
    doctype_name.append(kReplacement);
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    doctype_name.push_back(Lower(c));
  }
}

// After DOCTYPE name state
void Tokenizer::Impl::AfterDoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    Reconsume(c);
    if (StartsWithIgnoringCase(Rest(), "public")) {
      pos += 6;
      state = State::kAfterDoctypePublicKeyword;
    } else if (StartsWithIgnoringCase(Rest(), "system")) {
      pos += 6;
      state = State::kAfterDoctypeSystemKeyword;
    } else {
      force_quirks = true;
      state = State::kBogusDoctype;
    }
  }
}

// What the after DOCTYPE public/system keyword states and the before DOCTYPE
// public/system identifier states do alike with a character other than
// whitespace.
void Tokenizer::Impl::DoctypeIdentifierStart(int c, bool is_public) {
  if (c == '"' || c == '\'') {
    if (is_public) {
      has_public_id = true;
      public_id.clear();
      state = c == '"' ? State::kDoctypePublicIdentifierDoubleQuoted
                       : State::kDoctypePublicIdentifierSingleQuoted;
    } else {
      has_system_id = true;
      system_id.clear();
      state = c == '"' ? State::kDoctypeSystemIdentifierDoubleQuoted
                       : State::kDoctypeSystemIdentifierSingleQuoted;
    }
  } else if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    force_quirks = true;
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// The DOCTYPE public and system identifier (double-quoted) and
// (single-quoted) states.
void Tokenizer::Impl::DoctypeIdentifierQuotedState(std::string& id, char quote, State after) {
  const int c = Consume();
  if (c == quote) {
    state = after;
  } else if (c == 0) {
    id.append(kReplacement);
  } else if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    id.push_back(static_cast<char>(c));
  }
}

// After DOCTYPE public keyword state
void Tokenizer::Impl::AfterDoctypePublicKeywordState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeDoctypePublicIdentifier;
  } else {
    DoctypeIdentifierStart(c, true);
  }
}

// Before DOCTYPE public identifier state
void Tokenizer::Impl::BeforeDoctypePublicIdentifierState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeIdentifierStart(c, true);
}

// DOCTYPE public identifier (double-quoted) state
void Tokenizer::Impl::DoctypePublicIdentifierDoubleQuotedState() {
  DoctypeIdentifierQuotedState(public_id, '"', State::kAfterDoctypePublicIdentifier);
}

// DOCTYPE public identifier (single-quoted) state
void Tokenizer::Impl::DoctypePublicIdentifierSingleQuotedState() {
  DoctypeIdentifierQuotedState(public_id, '\'', State::kAfterDoctypePublicIdentifier);
}

// What the after DOCTYPE public identifier state and the between DOCTYPE
// public and system identifiers state do alike with a character other than
// whitespace.
void Tokenizer::Impl::DoctypeSystemIdentifierAfterPublic(int c) {
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == '"' || c == '\'') {
    has_system_id = true;
    system_id.clear();
    state = c == '"' ? State::kDoctypeSystemIdentifierDoubleQuoted
                     : State::kDoctypeSystemIdentifierSingleQuoted;
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    force_quirks = true;
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// After DOCTYPE public identifier state
void Tokenizer::Impl::AfterDoctypePublicIdentifierState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBetweenDoctypePublicAndSystemIdentifiers;
  } else {
    DoctypeSystemIdentifierAfterPublic(c);
  }
}

// Between DOCTYPE public and system identifiers state
void Tokenizer::Impl::BetweenDoctypePublicAndSystemIdentifiersState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeSystemIdentifierAfterPublic(c);
}

// After DOCTYPE system keyword state
void Tokenizer::Impl::AfterDoctypeSystemKeywordState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeDoctypeSystemIdentifier;
  } else {
    DoctypeIdentifierStart(c, false);
  }
}

// Before DOCTYPE system identifier state
void Tokenizer::Impl::BeforeDoctypeSystemIdentifierState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeIdentifierStart(c, false);
}

// DOCTYPE system identifier (double-quoted) state
void Tokenizer::Impl::DoctypeSystemIdentifierDoubleQuotedState() {
  DoctypeIdentifierQuotedState(system_id, '"', State::kAfterDoctypeSystemIdentifier);
}

// DOCTYPE system identifier (single-quoted) state
void Tokenizer::Impl::DoctypeSystemIdentifierSingleQuotedState() {
  DoctypeIdentifierQuotedState(system_id, '\'', State::kAfterDoctypeSystemIdentifier);
}

// After DOCTYPE system identifier state
void Tokenizer::Impl::AfterDoctypeSystemIdentifierState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// Bogus DOCTYPE state
void Tokenizer::Impl::BogusDoctypeState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctype();
    eof_pending = true;
  }
}

void Tokenizer::Impl::RunDoctypeStates() {
  do {
    switch (state) {
      NEWSBRIEF_HTML_TOKENIZER_STATES(NEWSBRIEF_HTML_TOKENIZER_SKIP, NEWSBRIEF_HTML_TOKENIZER_SKIP,
                                      NEWSBRIEF_HTML_TOKENIZER_SKIP, NEWSBRIEF_HTML_TOKENIZER_CASE)
      default:
        return;
    }
  } while (!emitted);
}

}  // namespace html
