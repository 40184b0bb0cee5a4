// Several sends in flight at once on the shared pool, driven by DriveSends(),
// against the test HTTP server on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "net/client_settings.h"
#include "net/http_client.h"
#include "net/send_helpers.h"
#include "support/http_server.h"
#include "support/unaccepting_listener.h"

namespace net {
namespace {

using nettest::ErrorText;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;
using namespace std::chrono_literals;

// Holds server handlers until the test opens it (or a long while passes, so
// that a failing test still ends).
class Gate {
 public:
  // The predicate lets a handler that arrives after Open() pass at once, and sends one that wakes
  // without cause back to waiting. Running out of time isn't reported: the handler just goes on.
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, 20s, [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    // Several handlers can be waiting on one gate, so all are woken. Nothing closes the gate
    // again.
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The outcomes of started sends, by name, in the order they ended.
struct Outcomes {
  std::map<std::string, Exchange> by_name;
  std::vector<std::string> order;

  // The callback keeps `this`, so the object must stay alive and in place until each send it
  // started has ended. The containers have no lock: callbacks have to run on the thread that reads
  // them, which here is the one calling DriveSends().
  void Start(const std::string& name, Request request) {
    StartSend(std::move(request), [this, name](Exchange exchange) {
      EXPECT_FALSE(by_name.count(name)) << name << " ended twice";
      by_name[name] = std::move(exchange);
      order.push_back(name);
    });
  }
  void Start(const std::string& name, const std::string& url) {
    Request request;
    request.url = url;
    Start(name, std::move(request));
  }
  bool Ended(const std::string& name) const { return by_name.count(name) != 0; }
  // A missing or failed outcome comes back as readable text, so that an EXPECT_EQ on the body
  // prints the reason rather than dereferencing an empty response.
  std::string Body(const std::string& name) const {
    auto found = by_name.find(name);
    if (found == by_name.end()) return "(not ended)";
    const Exchange& e = found->second;
    return e.response ? e.response->body : "(no response: " + ErrorText(e) + ")";
  }
};

// Drives the sends until `done` holds, for at most 20 seconds.
template <typename Predicate>
bool DriveUntil(Predicate done) {
  // Each drive waits at most 100 ms, so the predicate and the deadline are looked at again at
  // about that pace even when nothing happens on the network.
  auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    DriveSends(100ms);
  }
  return true;
}

class SendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Limits limits;
    limits.connect = 400ms;
    limits.tls_handshake = 400ms;
    SetLimitsForTesting(limits);
    UseProxyEnvironment({});
  }
  void TearDown() override {
    // Nothing of one test runs on into the next.
    EXPECT_TRUE(DriveUntil([] { return DriveSends(0ms) == 0; }));
  }
};

TEST_F(SendsTest, AnswersArriveOutOfOrderWithTheirOwnBodies) {
  // Declared before the server, whose handlers refer to them: locals are destroyed in reverse
  // order, so the gates outlive the server.
  Gate first_gate, second_gate;
  HttpServer server([&](const HttpRequest& request) {
    if (request.target == "/first") first_gate.Wait();
    if (request.target == "/second") second_gate.Wait();
    return HttpReply::Text(200, "body of " + request.target);
  });
  Outcomes outcomes;
  outcomes.Start("first", server.Url("/first"));
  outcomes.Start("second", server.Url("/second"));
  outcomes.Start("third", server.Url("/third"));
  // Only "/third" has no gate, so it can end while the other two are held. Opening the second gate
  // before the first then forces the exact reverse of the starting order, with no reliance on
  // timing.
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("third"); }));
  second_gate.Open();
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("second"); }));
  EXPECT_FALSE(outcomes.Ended("first"));
  first_gate.Open();
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("first"); }));

  EXPECT_EQ(outcomes.order, (std::vector<std::string>{"third", "second", "first"}));
  for (const char* name : {"first", "second", "third"}) {
    EXPECT_EQ(outcomes.Body(name), std::string("body of /") + name);
    EXPECT_TRUE(outcomes.by_name[name].answer_started) << name;
  }
  // Three at once needed three connections; later sends one at a time reuse them.
  EXPECT_EQ(server.Connections(), 3);
  // Each Get() ends before the next begins, so one idle connection is enough for all four and the
  // server's count must stay at 3.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(nettest::Get(server.Url("/later")).response->body, "body of /later");
  EXPECT_EQ(server.Connections(), 3);
}

// Three kinds of bound run side by side: "silent" has 300 ms for the whole send, "unaccepted"
// falls under the fixture's 400 ms connect limit, and "held" has neither running out on it. A
// timeout that leaked from one send to another would end "held" early.
TEST_F(SendsTest, OneSendsBoundsFireForItAlone) {
  // A server that never answers, and a host that never accepts the connection.
  Gate gate;
  HttpServer server([&](const HttpRequest& request) {
    if (request.target == "/silent") return HttpReply::Stall();
    if (request.target == "/held") gate.Wait();
    return HttpReply::Text(200, "answered " + request.target);
  });
  testsupport::UnacceptingListener unaccepting;
  ASSERT_TRUE(unaccepting.ok());
  const std::string full = unaccepting.host_port();

  Outcomes outcomes;
  Request silent;
  silent.url = server.Url("/silent");
  silent.timeout = 300ms;
  outcomes.Start("silent", silent);
  outcomes.Start("unaccepted", "http://" + full + "/");
  outcomes.Start("held", server.Url("/held"));  // no bound of its own
  outcomes.Start("quick", server.Url("/quick"));
  // Both failures must be in before "held" is checked; only then is it shown to have outlasted the
  // two bounds.
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("silent") && outcomes.Ended("unaccepted"); }));
  EXPECT_FALSE(outcomes.Ended("held"));
  gate.Open();
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("held"); }));

  // The texts tell the two bounds apart: the send's own timeout is reported as exceeded while
  // awaiting headers, the connect limit as a dial that timed out.
  EXPECT_EQ(ErrorText(outcomes.by_name["silent"]),
            "Get \"" + server.Url("/silent") +
                "\": net/http: request canceled (Client.Timeout exceeded while awaiting headers)");
  EXPECT_EQ(ErrorText(outcomes.by_name["unaccepted"]),
            "Get \"http://" + full + "/\": dial tcp " + full + ": i/o timeout");
  EXPECT_EQ(outcomes.Body("held"), "answered /held");
  EXPECT_EQ(outcomes.Body("quick"), "answered /quick");
}

// Hops below 3 redirect to the next number, odd ones with 307 and even ones with 302. "chain" goes
// POST /hop/1, 307, POST /hop/2, 302, GET /hop/3. "other chain" starts one hop earlier and is a
// GET throughout.
TEST_F(SendsTest, RedirectsAreFollowedWhileOtherSendsRun) {
  Gate gate;
  HttpServer server([&](const HttpRequest& request) {
    const std::string& target = request.target;
    if (target == "/held") gate.Wait();
    if (target.starts_with("/hop/")) {
      // Dropping the five characters of "/hop/" leaves the number, so "/hop/2" gives 2 and a
      // redirect to "/hop/3".
      int n = std::stoi(target.substr(5));
      if (n < 3) return HttpReply::Redirect(n % 2 ? 307 : 302, "/hop/" + std::to_string(n + 1));
    }
    return HttpReply::Text(200, "end of " + target);
  });
  Outcomes outcomes;
  outcomes.Start("held", server.Url("/held"));
  Request post;
  post.method = "POST";
  post.url = server.Url("/hop/1");
  post.body = "form";
  outcomes.Start("chain", post);
  outcomes.Start("other chain", server.Url("/hop/0"));
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("chain") && outcomes.Ended("other chain"); }));
  EXPECT_FALSE(outcomes.Ended("held"));
  gate.Open();
  ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("held"); }));

  EXPECT_EQ(outcomes.Body("chain"), "end of /hop/3");
  EXPECT_EQ(outcomes.by_name["chain"].response->url, server.Url("/hop/3"));
  EXPECT_EQ(outcomes.Body("other chain"), "end of /hop/3");
  EXPECT_EQ(outcomes.Body("held"), "end of /held");
  // The POST went on as a POST after 307 and as a GET after 302, with a Referer each time.
  std::map<std::string, std::vector<std::string>> seen;  // target -> "METHOD body referer"
  for (const HttpRequest& r : server.Requests()) {
    seen[r.target].push_back(r.method + " " + r.body + " " + r.Header("Referer").value_or("-"));
  }
  std::vector<std::string> hop2 = seen["/hop/2"];
  // Both chains pass through /hop/2 and either may get there first, so the entries are sorted
  // before comparing. The GET entry has two spaces because its body, which stands between them, is
  // empty.
  std::sort(hop2.begin(), hop2.end());
  EXPECT_EQ(hop2, (std::vector<std::string>{"GET  " + server.Url("/hop/1"),
                                            "POST form " + server.Url("/hop/1")}));
}

// A caller can hand DriveSends() descriptors of its own, and an event on one must end the wait
// early even though the only send is held at the server. One case makes the pipe readable, the
// other closes its writing end.
TEST_F(SendsTest, WatchedDescriptorsWakeTheDriver) {
  Gate gates[2];  // one for each case: "/held0", "/held1"
  HttpServer server([&](const HttpRequest& request) {
    // The last character of the target picks the gate: "/held1" waits on gates[1]. Each case thus
    // holds and releases its own request.
    gates[request.target.back() - '0'].Wait();
    return HttpReply::Text(200, "late");
  });
  struct Case {
    const char* name;
    bool close_writer;  // else one byte is written
    short expected;
  };
  const Case cases[] = {{"a byte to read", false, POLLIN}, {"writer gone", true, POLLHUP}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    Outcomes outcomes;
    outcomes.Start("held", server.Url("/held" + std::to_string(i)));
    DriveSends(50ms);  // the send is on its way
    // The 50 ms pause lets the main thread get into its long wait first, so that the event arrives
    // during the wait and not before it.
    std::thread writer([&] {
      std::this_thread::sleep_for(50ms);
      if (c.close_writer) {
        ::close(pipe_fds[1]);
      } else {
        EXPECT_EQ(::write(pipe_fds[1], "x", 1), 1);
      }
    });
    WatchedFd watched[] = {{pipe_fds[0], POLLIN, 0}};
    auto before = std::chrono::steady_clock::now();
    size_t in_progress = DriveSends(30s, watched);
    auto waited = std::chrono::steady_clock::now() - before;
    writer.join();
    EXPECT_LT(waited, 30s) << c.name;  // woken by the descriptor, not by the end of the wait
    // The wake-up came from the pipe alone: the held send is still counted as in progress and its
    // callback hasn't run.
    EXPECT_EQ(in_progress, 1u) << c.name;
    // poll() reports POLLHUP even when only POLLIN was asked for, which is why the second case can
    // expect it. The test is on one bit because others may be set beside it.
    EXPECT_TRUE(watched[0].revents & c.expected) << c.name << ": revents " << watched[0].revents;
    EXPECT_FALSE(outcomes.Ended("held"));
    gates[i].Open();
    ASSERT_TRUE(DriveUntil([&] { return outcomes.Ended("held"); }));
    EXPECT_EQ(outcomes.Body("held"), "late");
    ::close(pipe_fds[0]);
    // The writer thread has already closed this end in the other case. Closing it twice could hit
    // an unrelated descriptor that was given the same number in between.
    if (!c.close_writer) ::close(pipe_fds[1]);
  }
}

TEST_F(SendsTest, EveryOutcomeComesFromALaterDriveExactlyOnce) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "ok"); });
  Outcomes outcomes;
  // An empty URL fails without any network traffic, so it is the send most likely to call back
  // straight from StartSend(). Callers may rely on that not happening.
  outcomes.Start("unsendable", "");
  outcomes.Start("sent", server.Url("/"));
  EXPECT_FALSE(outcomes.Ended("unsendable"));  // not from inside StartSend()
  ASSERT_TRUE(DriveUntil([&] { return outcomes.order.size() == 2; }));
  EXPECT_EQ(ErrorText(outcomes.by_name["unsendable"]),
            "Get \"\": unsupported protocol scheme \"\"");
  EXPECT_FALSE(outcomes.by_name["unsendable"].answer_started);
  EXPECT_EQ(outcomes.Body("sent"), "ok");
  // One more drive with nothing left must report 0 and add no outcome; a callback run twice would
  // make the order longer than 2.
  EXPECT_EQ(DriveSends(10ms), 0u);
  EXPECT_EQ(outcomes.order.size(), 2u);
}

TEST_F(SendsTest, SendBesideSendsInFlightLeavesTheirOutcomesToTheDriver) {
  Gate gate;
  HttpServer server([&](const HttpRequest& request) {
    if (request.target == "/held") gate.Wait();
    return HttpReply::Text(200, "body of " + request.target);
  });
  Outcomes outcomes;
  // "quick" can be answered while the blocking Get() below runs. That makes the check on the empty
  // order worth having: an outcome may be ready, yet it has to wait for DriveSends().
  outcomes.Start("quick", server.Url("/quick"));
  outcomes.Start("held", server.Url("/held"));
  Exchange direct = nettest::Get(server.Url("/direct"));
  EXPECT_EQ(direct.response->body, "body of /direct");
  EXPECT_TRUE(outcomes.order.empty());  // Send() calls no one else's callback
  gate.Open();
  ASSERT_TRUE(DriveUntil([&] { return outcomes.order.size() == 2; }));
  EXPECT_EQ(outcomes.Body("quick"), "body of /quick");
  EXPECT_EQ(outcomes.Body("held"), "body of /held");
}

TEST_F(SendsTest, SendFromSeveralThreadsAtOnce) {
  HttpServer server([](const HttpRequest& request) {
    // The delay keeps requests from different threads open at the same time, so that they overlap
    // in the client.
    std::this_thread::sleep_for(20ms);
    return HttpReply::Text(200, "body of " + request.target);
  });
  std::vector<std::string> bodies(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Each thread appends only to its own element and the vector is never resized, so no lock is
    // needed; the strings are read after the joins. `i` is copied because the loop goes on
    // changing it.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        Exchange exchange = nettest::Get(server.Url("/t" + std::to_string(i)));
        // An error goes into the same string as the bodies, so the comparison below shows which
        // thread failed and why.
        bodies[i] += exchange.response ? exchange.response->body + ";" : ErrorText(exchange);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::string one = "body of /t" + std::to_string(i) + ";";
    EXPECT_EQ(bodies[i], one + one + one);
  }
}

TEST_F(SendsTest, AnswerStartedTellsWhetherThePeerAnswered) {
  // The inner server exists only to obtain a port; once its scope ends nothing of this test
  // listens there, and a connect should be refused.
  int refused_port;
  {
    HttpServer closed([](const HttpRequest&) { return HttpReply::Close(); });
    refused_port = closed.port();
  }
  HttpServer server([](const HttpRequest& request) {
    const std::string& t = request.target;
    if (t == "/unanswered") return HttpReply::Close();
    if (t == "/silent") return HttpReply::Stall();
    if (t == "/status-line-only") return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Ty");
    if (t == "/body-cut")
      return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nsome");
    if (t == "/body-stalls") {
      return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nsome",
                            HttpReply::Then::kStall);
    }
    if (t == "/interim-then-close") return HttpReply::Raw("HTTP/1.1 100 Continue\r\n\r\n");
    if (t == "/loop") return HttpReply::Redirect(302, "/loop");
    return HttpReply::Text(200, "fine");
  });
  struct Case {
    std::string url;
    bool post;
    bool response;
    bool answered;
  };
  // `answered` turns true with the first part of an answer, even half a header block or an interim
  // 100, while `response` needs the complete headers of a final answer. A body cut short or
  // stalled therefore still has a response. "/loop" was answered many times over but ends with
  // none.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(refused_port) + "/", false, false, false},
      {server.Url("/unanswered"), true, false, false},
      {server.Url("/silent"), true, false, false},
      {"ftp://" + server.HostPort() + "/", false, false, false},
      {server.Url("/status-line-only"), true, false, true},
      {server.Url("/interim-then-close"), true, false, true},
      {server.Url("/body-cut"), false, true, true},
      {server.Url("/body-stalls"), true, true, true},
      {server.Url("/loop"), false, false, true},
      {server.Url("/fine"), true, true, true},
  };
  for (const Case& c : cases) {
    Request request;
    request.url = c.url;
    // "/silent" and "/body-stalls" never finish by themselves; this bound ends them.
    request.timeout = 500ms;
    if (c.post) {
      request.method = "POST";
      request.body = "{}";
    }
    Exchange exchange = Send(request);
    EXPECT_EQ(exchange.response.has_value(), c.response) << c.url << ": " << ErrorText(exchange);
    EXPECT_EQ(exchange.answer_started, c.answered) << c.url << ": " << ErrorText(exchange);
  }
}

}  // namespace
}  // namespace net
