// The command lines of newsbrief and newsbrief-text.
//
// newsbrief takes its settings from the environment only. Its command line
// takes at most one option: --help and --version print on standard output and
// end the program before anything is read or connected; --check and --dry-run
// say what the job is to do. Any other argument, or a second one, is a usage
// error (status 2), also before anything is touched.
#ifndef NEWSBRIEF_CONFIG_COMMAND_LINE_H_
#define NEWSBRIEF_CONFIG_COMMAND_LINE_H_

#include <optional>
#include <string>

#include "page_text/page_text_mode.h"

// Exit status of a command line that cannot be used.
inline constexpr int kUsageStatus = 2;

// The version that --version prints, as "newsbrief 1.1.0".
std::string VersionLine(const char* program);

// What newsbrief is to do.
enum class JobMode {
  kRun,     // a pass over the pending records
  kCheck,   // --check: test the set-up, change nothing
  kDryRun,  // --dry-run: a pass up to the chat requests, sending and writing nothing
};

// Handles the job's command line. Nothing when the job is to go on, in the
// mode set in `mode`; otherwise the status to exit with, after the help, the
// version or a usage error has been written.
std::optional<int> HandleJobCommandLine(int argc, char** argv, JobMode& mode);

// What newsbrief-text is to do.
struct TextCommand {
  std::optional<int> exit_status;    // set: exit with it (help, version, usage error)
  std::optional<std::string> file;   // the page's file; none: standard input
  std::optional<PageTextMode> mode;  // --article or --body; none: as the job's setting says
  std::string content_type;          // --content-type TYPE; empty: none, as for a file
};

// newsbrief-text [--article | --body] [--content-type TYPE] [--] [FILE | -],
// or --help or --version alone:
// "-", or no argument, reads standard input; "--" ends the options, for a file
// whose name starts with "-". TYPE is a Content-Type field value, also given
// as --content-type=TYPE. Of several mode options, or several types, the
// last counts.
TextCommand ParseTextCommandLine(int argc, char** argv);

#endif  // NEWSBRIEF_CONFIG_COMMAND_LINE_H_
