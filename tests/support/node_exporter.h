// Debian's prometheus-node-exporter, started for a test with only its
// textfile collector, reading `folder`, on 127.0.0.1 on a free port:
//
//   testsupport::NodeExporter exporter("/tmp/metrics");
//   std::string text = exporter.Scrape();  // the body of GET /metrics
//
// The destructor stops it; it also ends with the test program.
#ifndef NEWSBRIEF_TESTS_SUPPORT_NODE_EXPORTER_H_
#define NEWSBRIEF_TESTS_SUPPORT_NODE_EXPORTER_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

inline constexpr const char* kNodeExporterProgram = "/usr/bin/prometheus-node-exporter";

class NodeExporter {
 public:
  explicit NodeExporter(const std::string& folder);
  ~NodeExporter();
  NodeExporter(const NodeExporter&) = delete;
  NodeExporter& operator=(const NodeExporter&) = delete;

  // It answers on its port; error() says why not.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }

  // The body of a GET /metrics, or nothing when it did not answer 200.
  std::optional<std::string> Scrape() const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

// The value of the sample `name` (with its labels, as in
// `x{kind="a"}`) in a scrape's text, or nothing when it is not there.
std::optional<double> SampleValue(const std::string& text, const std::string& name);

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_NODE_EXPORTER_H_
