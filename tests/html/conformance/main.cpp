// html5lib-conformance DIR: runs the tokenizer and tree-construction suites of
// the html5lib tests in DIR and prints "N passed, M failed, K skipped".
#include <cstdio>

#include "suites.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: html5lib-conformance HTML5LIB_TESTS_DIR\n");
    return 2;
  }
  SuiteCounts total;
  for (SuiteCounts counts : {RunTokenizerSuite(argv[1]), RunTreeConstructionSuite(argv[1])}) {
    total.passed += counts.passed;
    total.failed += counts.failed;
    total.skipped += counts.skipped;
  }
  std::printf("%ld passed, %ld failed, %ld skipped\n", total.passed, total.failed, total.skipped);
  return total.failed == 0 && total.passed > 0 ? 0 : 1;
}
