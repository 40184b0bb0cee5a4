#include "config/command_line.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kJobHelp =
    "usage: newsbrief [--check | --dry-run | --help | --version]\n"
    "\n"
    "Writes short Chinese summaries (briefs) of news articles: takes up to 100\n"
    "records of t_news whose status is Pending, gets each article's text (stored,\n"
    "or from its page), asks an OpenAI-compatible chat service for a summary,\n"
    "saves brief and status, prints one line per event and exits.\n"
    "\n"
    "It takes no other arguments: its settings are environment variables\n"
    "(NEWSBRIEF_DB_HOST, NEWSBRIEF_DB_PASSWORD, OPENAI_API_KEY, ...), listed with\n"
    "their defaults in newsbrief(1).\n"
    "\n"
    "  --check    test the settings, the database, the table, the privileges and\n"
    "             the chat service without changing anything; exit 1 if one fails\n"
    "  --dry-run  run up to the chat requests: print the bytes each record would\n"
    "             send, send no chat request and write no row\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view kTextHelp =
    "usage: newsbrief-text [--article | --body] [--content-type TYPE] [--] [FILE | -]\n"
    "       newsbrief-text [--help | --version]\n"
    "\n"
    "Writes the text that newsbrief would extract from the page in FILE\n"
    "(standard input when FILE is \"-\" or absent) to standard output, byte for\n"
    "byte, nothing added. Like the job, it takes the page's article or its body\n"
    "text as NEWSBRIEF_PAGE_TEXT_MODE says (body when unset).\n"
    "\n"
    "  --article            the article text, whatever NEWSBRIEF_PAGE_TEXT_MODE says\n"
    "  --body               the body text, whatever NEWSBRIEF_PAGE_TEXT_MODE says\n"
    "  --content-type TYPE  the page came with the Content-Type field value TYPE\n"
    "                       (\"text/html; charset=gbk\", \"text/plain\"): its charset\n"
    "                       counts, and text/plain is read as text, not HTML\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "  --                   the next argument is a file name, even if it starts with \"-\"\n";

constexpr std::string_view kContentTypeOption = "--content-type";

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Writes `text` to standard output; status 0, or 1 when it could not be written.
int Show(std::string_view text) {
  Write(stdout, text);
  return std::ferror(stdout) ? 1 : 0;
}

int UsageError(std::string_view program, std::string_view why, std::string_view argument) {
  std::string text(program);
  text += ": ";
  text += why;
  text += " '";
  text += argument;
  text += "'\nTry '";
  text += program;
  text += " --help'.\n";
  Write(stderr, text);
  return kUsageStatus;
}

}  // namespace

std::string VersionLine(const char* program) {
  return std::string(program) + " " NEWSBRIEF_VERSION "\n";
}

std::optional<int> HandleJobCommandLine(int argc, char** argv, JobMode& mode) {
  mode = JobMode::kRun;
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") return Show(kJobHelp);
  if (argc == 2 && first == "--version") return Show(VersionLine("newsbrief"));
  if (argc == 2 && first == "--check") {
    mode = JobMode::kCheck;
    return std::nullopt;
  }
  if (argc == 2 && first == "--dry-run") {
    mode = JobMode::kDryRun;
    return std::nullopt;
  }
  if (first == "--help" || first == "--version" || first == "--check" || first == "--dry-run") {
    return UsageError("newsbrief", "unexpected argument", argv[2]);
  }
  return UsageError("newsbrief", "unknown argument", first);
}

TextCommand ParseTextCommandLine(int argc, char** argv) {
  TextCommand command;
  int next = 1;
  if (next < argc) {
    const std::string_view first = argv[next];
    if (first == "--help" || first == "--version") {
      if (argc > 2) {
        command.exit_status = UsageError("newsbrief-text", "unexpected argument", argv[2]);
      } else {
        command.exit_status = Show(first == "--help" ? kTextHelp : VersionLine("newsbrief-text"));
      }
      return command;
    }
  }
  for (; next < argc; ++next) {
    const std::string_view option = argv[next];
    if (option == "--article") {
      command.mode = PageTextMode::kArticle;
    } else if (option == "--body") {
      command.mode = PageTextMode::kBody;
    } else if (option == kContentTypeOption) {
      if (next + 1 == argc) {
        command.exit_status = UsageError("newsbrief-text", "option requires a value", option);
        return command;
      }
      command.content_type = argv[++next];
    } else if (option.starts_with(kContentTypeOption) && option[kContentTypeOption.size()] == '=') {
      command.content_type = option.substr(kContentTypeOption.size() + 1);
    } else if (option == "--") {
      ++next;
      break;
    } else if (option.size() > 1 && option[0] == '-') {
      command.exit_status = UsageError("newsbrief-text", "unknown option", option);
      return command;
    } else {
      break;
    }
  }
  if (next < argc && std::string_view(argv[next]) != "-") command.file = argv[next];
  if (next + 1 < argc) {
    command.exit_status = UsageError("newsbrief-text", "unexpected argument", argv[next + 1]);
  }
  return command;
}
