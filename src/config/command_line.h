// The command lines of newsbrief and newsbrief-text.
//
// newsbrief takes its settings from the environment only; its command line
// knows just --help and --version, which print on standard output and end the
// program before anything is read or connected. Any other argument is a usage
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

// Handles the job's command line. Nothing when the job is to run; otherwise
// the status to exit with, after the help, the version or a usage error has
// been written.
std::optional<int> HandleJobCommandLine(int argc, char** argv);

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
