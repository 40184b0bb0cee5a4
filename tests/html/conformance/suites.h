// The html5lib conformance suites, run against our parser.
#ifndef NEWSBRIEF_TESTS_HTML_CONFORMANCE_SUITES_H_
#define NEWSBRIEF_TESTS_HTML_CONFORMANCE_SUITES_H_

#include <string>

struct SuiteCounts {
  long passed = 0;
  long failed = 0;
  long skipped = 0;
};

// `root` is the html5lib-tests folder. Each suite prints its own summary line
// (and one line per failing case) and returns its counts.
SuiteCounts RunTokenizerSuite(const std::string& root);
SuiteCounts RunTreeConstructionSuite(const std::string& root);

#endif  // NEWSBRIEF_TESTS_HTML_CONFORMANCE_SUITES_H_
