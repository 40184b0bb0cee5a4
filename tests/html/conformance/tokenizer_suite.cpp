#include <cstdio>

#include "suites.h"

SuiteCounts RunTokenizerSuite(const std::string&) {
  std::printf("tokenizer: not run yet\n");
  return {};
}
