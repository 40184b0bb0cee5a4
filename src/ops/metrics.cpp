/*
 * Renders one run's metrics as Prometheus text and puts the file in place with a rename.
 * WriteMetricsFile drives the rest: it settles the last success time, from this run or from the
 * old file through LastSuccess, has MetricsText build the whole text in memory, and writes that to
 * a temporary file. The old file has to be read before the rename replaces it. What MetricsText
 * writes for the last success must stay readable by LastSuccess, or the time is lost at the next
 * failed run.
 */
#include "ops/metrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ops {
namespace {

// Used both to write the sample and to find it again: after a change of name, the time in an
// existing file is no longer found.
constexpr std::string_view kLastSuccess = "newsbrief_last_success_timestamp_seconds";
// A metrics file is a few kilobytes; an old one larger than this is not ours.
constexpr size_t kMostOldBytes = 1 << 20;

// Fixed notation keeps whole seconds of a Unix time, which a short exponent form would round away:
// 1700000000.5 gives "1700000000.500".
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The help text is not escaped, so it must hold no line break or backslash.
void Metric(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// "m.prom" gives ".", "/m.prom" gives "/" and "/a/b/m.prom" gives "/a/b".
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// MetricsOfRun fills these by name, so a renamed outcome must change there too.
std::vector<std::pair<std::string, uint64_t>> NoRecords() {
  return {{"activated", 0}, {"deactivated", 0},  {"pending", 0},
          {"not_saved", 0}, {"not_finished", 0}, {"left_to_another_instance", 0}};
}

std::string MetricsText(const RunMetrics& metrics, std::optional<double> last_success) {
  std::string out;
  Metric(out, "newsbrief_last_run_records", "gauge", "Records of the last run, by outcome.");
  for (const auto& [outcome, count] : metrics.records) {
    // The outcome goes into the label unescaped, so it must hold no quote, backslash or line
    // break.
    out +=
        "newsbrief_last_run_records{outcome=\"" + outcome + "\"} " + std::to_string(count) + "\n";
  }
  Metric(out, "newsbrief_last_run_duration_seconds", "gauge", "How long the last run took.");
  out += "newsbrief_last_run_duration_seconds " + Number(metrics.duration_seconds) + "\n";
  Metric(out, "newsbrief_last_run_timestamp_seconds", "gauge",
         "When the last run ended, in Unix time.");
  out += "newsbrief_last_run_timestamp_seconds " + Number(metrics.end_seconds) + "\n";
  Metric(out, "newsbrief_last_run_exit_status", "gauge", "The exit status of the last run.");
  out += "newsbrief_last_run_exit_status " + std::to_string(metrics.exit_status) + "\n";
  // Left out when unknown, since a 0 would read as a success in 1970.
  if (last_success) {
    Metric(out, kLastSuccess, "gauge", "When the last run that exited 0 ended, in Unix time.");
    out += std::string(kLastSuccess) + " " + Number(*last_success) + "\n";
  }
  Metric(out, "newsbrief_last_run_chat_tokens", "gauge",
         "Tokens the chat service reported for the last run, by kind.");
  out += "newsbrief_last_run_chat_tokens{kind=\"prompt\"} " +
         std::to_string(metrics.prompt_tokens) + "\n";
  out += "newsbrief_last_run_chat_tokens{kind=\"completion\"} " +
         std::to_string(metrics.completion_tokens) + "\n";
  Metric(out, "newsbrief_last_run_chat_requests", "gauge",
         "Chat requests the last run sent, retries included.");
  out += "newsbrief_last_run_chat_requests " + std::to_string(metrics.chat_requests) + "\n";
  Metric(out, "newsbrief_last_run_page_fetches", "gauge",
         "Page fetch tries of the last run, retries included, redirects not counted.");
  out += "newsbrief_last_run_page_fetches " + std::to_string(metrics.page_fetches) + "\n";
  return out;
}

std::optional<double> LastSuccess(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without LF still counts; `at` then passes the end and the loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The space right after the name rules out longer names and labelled samples; the size test
    // comes first so that the index stays in range.
    if (!line.starts_with(kLastSuccess) || line.size() <= kLastSuccess.size() ||
        line[kLastSuccess.size()] != ' ') {
      continue;
    }
    std::string_view value = line.substr(kLastSuccess.size() + 1);
    double seconds = 0;
    auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The number must fill the rest of the line and be above 0, so a cut or extended value is
    // skipped and the search goes on.
    if (ec == std::errc() && stop == value.data() + value.size() && seconds > 0) return seconds;
  }
  return std::nullopt;
}

base::MaybeError WriteMetricsFile(const std::string& path, const RunMetrics& metrics) {
  std::optional<double> last_success;
  if (metrics.exit_status == 0) {
    last_success = metrics.end_seconds;
  } else if (std::ifstream old{path, std::ios::binary}) {
    // Reads up to 1,048,576 bytes. A shorter file ends the read early, and gcount() tells how much
    // of the buffer is real.
    std::string text(kMostOldBytes, '\0');
    old.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(old.gcount()));
    last_success = LastSuccess(text);
  }
  const std::string text = MetricsText(metrics, last_success);

  // Without a slash, rfind() gives npos, and npos + 1 wraps to 0: the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string folder = Folder(path);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  // mkstemp() replaces the X's in place, so from here on `temporary` holds the real name.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return base::Error{"cannot write " + path + ": " + ErrnoText(errno)};
  // Takes the error as an argument, because close() and unlink() may change errno.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return base::Error{"cannot write " + path + ": " + ErrnoText(error)};
  };
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it is reported as a full disk.
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    written += static_cast<size_t>(n);
  }
  // Readable by node_exporter whatever the job's umask.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail(errno);
  // Does not go through fail(), which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return base::Error{"cannot write " + path + ": " + ErrnoText(error)};
  }
  // Same folder means same file system, so the swap is atomic: a reader sees the old text or the
  // new. It follows fsync(), so the new name does not point at data still unwritten.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return base::Error{"cannot write " + path + ": " + ErrnoText(error)};
  }
  return std::nullopt;
}

}  // namespace ops
