// newsbrief-text [--article | --body] [--content-type TYPE] [--] [FILE | -]:
// writes the text that the job would extract from the page in FILE (or on
// standard input), served with the Content-Type TYPE, to standard output,
// byte for byte.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "config/command_line.h"
#include "config/page_text_mode_setting.h"
#include "page_text/get_content.h"

namespace {

bool ReadAll(std::FILE* in, std::string& out) {
  // A regular file is read into a buffer of its size, not a doubling one.
  struct stat info;
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode)) {
    out.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, n);
  return std::ferror(in) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const TextCommand command = ParseTextCommandLine(argc, argv);
  if (command.exit_status) return *command.exit_status;
  PageTextMode mode = PageTextMode::kBody;
  if (command.mode) {
    mode = *command.mode;
  } else {
    base::Result<PageTextMode> setting = ReadPageTextMode(std::getenv);
    if (!setting) {
      std::fprintf(stderr, "newsbrief-text: %s\n", setting.error().text.c_str());
      return kUsageStatus;
    }
    mode = *setting;
  }
  const char* name = command.file ? command.file->c_str() : "standard input";
  std::FILE* in = stdin;
  if (command.file) {
    in = std::fopen(name, "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "newsbrief-text: %s: %s\n", name, std::strerror(errno));
      return 1;
    }
  }
  std::string page;
  const bool read = ReadAll(in, page);
  const int read_errno = errno;
  if (in != stdin) std::fclose(in);
  if (!read) {
    std::fprintf(stderr, "newsbrief-text: %s: %s\n", name, std::strerror(read_errno));
    return 1;
  }
  const std::string text = getContent(page, "body", command.content_type, mode);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "newsbrief-text: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
