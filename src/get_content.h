// The text extractor: the visible text of a downloaded page.
#ifndef NEWSBRIEF_GET_CONTENT_H_
#define NEWSBRIEF_GET_CONTENT_H_

#include <string>
#include <string_view>

// Parses `body` as an HTML document (scripting on), removes script and
// noscript elements, and returns the cleaned text of the elements that the
// type selector `dom` matches ("body" when empty), falling back to the body's
// text when that is empty. Never fails.
std::string getContent(std::string_view body, std::string_view dom);

#endif  // NEWSBRIEF_GET_CONTENT_H_
