#include <cstdio>

#include "suites.h"

SuiteCounts RunTreeConstructionSuite(const std::string&) {
  std::printf("tree-construction: not run yet\n");
  return {};
}
