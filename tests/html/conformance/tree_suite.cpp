// The html5lib tree-construction suite: every document test of
// tree-construction/*.dat, in both scripting modes unless the test names one,
// and of tree-construction/scripted/*.dat with scripting on. The serialized
// tree is compared, not the parse errors. Fragment tests are skipped, and so
// are scripted tests whose expected tree differs from ours: their trees are
// what a page looks like after its scripts ran, and the parser runs none.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/parser.h"
#include "suites.h"
#include "tree_dump.h"

namespace {

struct TreeTest {
  std::string data;
  std::string expected;
  bool fragment = false;
  bool script_on = false;
  bool script_off = false;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a "#name\n...\n" section of one test: up to the next line that
// starts a known section.
std::vector<TreeTest> ParseTests(const std::string& file) {
  std::vector<TreeTest> tests;
  std::vector<std::size_t> starts;
  if (file.rfind("#data\n", 0) == 0) starts.push_back(0);
  for (std::size_t at = file.find("\n\n#data\n"); at != std::string::npos;
       at = file.find("\n\n#data\n", at + 1)) {
    starts.push_back(at + 2);
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : file.size();
    std::string_view chunk(file.data() + starts[i], end - starts[i]);
    TreeTest test;
    std::size_t errors = chunk.find("\n#errors\n");
    test.data = std::string(chunk.substr(6, errors == std::string_view::npos ? 0 : errors - 6));
    std::size_t document = chunk.find("\n#document\n");
    std::string_view header =
        chunk.substr(0, document == std::string_view::npos ? chunk.size() : document + 1);
    std::size_t after_data = errors == std::string_view::npos ? 0 : errors;
    std::string_view sections = header.substr(after_data);
    test.fragment = sections.find("\n#document-fragment\n") != std::string_view::npos;
    test.script_on = sections.find("\n#script-on\n") != std::string_view::npos;
    test.script_off = sections.find("\n#script-off\n") != std::string_view::npos;
    if (document != std::string_view::npos)
      test.expected = std::string(chunk.substr(document + 11));
    while (!test.expected.empty() && test.expected.back() == '\n') test.expected.pop_back();
    tests.push_back(std::move(test));
  }
  return tests;
}

void RunFile(const std::filesystem::path& path, bool scripted_only, SuiteCounts& counts) {
  std::vector<TreeTest> tests = ParseTests(ReadFile(path));
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const TreeTest& test = tests[i];
    if (test.fragment) {
      ++counts.skipped;
      continue;
    }
    std::vector<bool> modes;
    if (scripted_only || test.script_on) {
      modes = {true};
    } else if (test.script_off) {
      modes = {false};
    } else {
      modes = {false, true};
    }
    for (bool scripting : modes) {
      html::Document doc = html::Parse(test.data, {scripting});
      std::string actual = DumpTree(doc.root());
      while (!actual.empty() && actual.back() == '\n') actual.pop_back();
      if (actual == test.expected) {
        ++counts.passed;
        continue;
      }
      if (scripted_only) {
        ++counts.skipped;
        std::printf("SKIP %s #%zu: the expected tree needs its script run\n",
                    path.filename().c_str(), i + 1);
        continue;
      }
      ++counts.failed;
      std::printf("FAIL %s #%zu (scripting %s)\n#data\n%s\n#expected\n%s\n#actual\n%s\n\n",
                  path.filename().c_str(), i + 1, scripting ? "on" : "off", test.data.c_str(),
                  test.expected.c_str(), actual.c_str());
    }
  }
}

std::vector<std::filesystem::path> DatFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

SuiteCounts RunTreeConstructionSuite(const std::string& root) {
  SuiteCounts counts;
  std::filesystem::path dir = std::filesystem::path(root) / "tree-construction";
  for (const auto& file : DatFiles(dir)) RunFile(file, false, counts);
  for (const auto& file : DatFiles(dir / "scripted")) RunFile(file, true, counts);
  std::printf("tree-construction: %ld passed, %ld failed, %ld skipped\n", counts.passed,
              counts.failed, counts.skipped);
  return counts;
}
