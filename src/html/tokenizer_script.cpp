// The tokenizer's script data states after the script data state itself:
// end tags, and the escaped and double-escaped script that "<!--" opens.
#include <string>

#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

// Script data less-than sign state
void Tokenizer::Impl::ScriptDataLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    state = State::kScriptDataEndTagOpen;
  } else if (c == '!') {
    EmitInput(markup_start, pos);
    state = State::kScriptDataEscapeStart;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data end tag open state
void Tokenizer::Impl::ScriptDataEndTagOpenState() {
  TextEndTagOpenState(State::kScriptData, State::kScriptDataEndTagName);
}

// Script data end tag name state
void Tokenizer::Impl::ScriptDataEndTagNameState() { TextEndTagNameState(State::kScriptData); }

// Script data escape start state
void Tokenizer::Impl::ScriptDataEscapeStartState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapeStartDash;
  } else {
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data escape start dash state
void Tokenizer::Impl::ScriptDataEscapeStartDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDashDash;
  } else {
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data escaped state
void Tokenizer::Impl::ScriptDataEscapedState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDash;
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
  }
}

// Script data escaped dash state
void Tokenizer::Impl::ScriptDataEscapedDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDashDash;
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped dash dash state
void Tokenizer::Impl::ScriptDataEscapedDashDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == '>') {
    EmitCurrent();
    state = State::kScriptData;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped less-than sign state
void Tokenizer::Impl::ScriptDataEscapedLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    state = State::kScriptDataEscapedEndTagOpen;
  } else if (IsAlpha(c)) {
    temp.clear();
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptDataDoubleEscapeStart;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped end tag open state
void Tokenizer::Impl::ScriptDataEscapedEndTagOpenState() {
  TextEndTagOpenState(State::kScriptDataEscaped, State::kScriptDataEscapedEndTagName);
}

// Script data escaped end tag name state
void Tokenizer::Impl::ScriptDataEscapedEndTagNameState() {
  TextEndTagNameState(State::kScriptDataEscaped);
}

// The script data double escape start and end states, which the standard
// writes as mirror images.
void Tokenizer::Impl::DoubleEscapeBoundaryState(State on_script, State otherwise) {
  const int c = Consume();
  if (IsWhitespace(c) || c == '/' || c == '>') {
    EmitCurrent();
    state = temp == "script" ? on_script : otherwise;
  } else if (IsAlpha(c)) {
    temp.push_back(Lower(c));
    EmitCurrent();
  } else {
    Reconsume(c);
    state = otherwise;
  }
}

// Script data double escape start state
void Tokenizer::Impl::ScriptDataDoubleEscapeStartState() {
  DoubleEscapeBoundaryState(State::kScriptDataDoubleEscaped, State::kScriptDataEscaped);
}

// Script data double escaped state
void Tokenizer::Impl::ScriptDataDoubleEscapedState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedDash;
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
  }
}

// Script data double escaped dash state
void Tokenizer::Impl::ScriptDataDoubleEscapedDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedDashDash;
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataDoubleEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escaped dash dash state
void Tokenizer::Impl::ScriptDataDoubleEscapedDashDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == '>') {
    EmitCurrent();
    state = State::kScriptData;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataDoubleEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escaped less-than sign state
void Tokenizer::Impl::ScriptDataDoubleEscapedLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    temp.clear();
    EmitCurrent();
    state = State::kScriptDataDoubleEscapeEnd;
  } else {
    Reconsume(c);
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escape end state
void Tokenizer::Impl::ScriptDataDoubleEscapeEndState() {
  DoubleEscapeBoundaryState(State::kScriptDataEscaped, State::kScriptDataDoubleEscaped);
}

void Tokenizer::Impl::RunScriptStates() {
  do {
    switch (state) {
      NEWSBRIEF_HTML_TOKENIZER_STATES(NEWSBRIEF_HTML_TOKENIZER_SKIP, NEWSBRIEF_HTML_TOKENIZER_CASE,
                                      NEWSBRIEF_HTML_TOKENIZER_SKIP, NEWSBRIEF_HTML_TOKENIZER_SKIP)
      default:
        return;
    }
  } while (!emitted);
}

}  // namespace html
