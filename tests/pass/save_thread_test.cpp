// The thread that runs the pass's saves: each save runs on it, beside the
// caller, its outcome handed over through the descriptor and Collect(), one
// save at a time, in order; the stop signals stay with the caller's thread.
#include "pass/save_thread.h"

#include <poll.h>
#include <pthread.h>

#include <csignal>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

bool Readable(int fd, int wait_ms) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, wait_ms) == 1 && (wait.revents & POLLIN) != 0;
}

TEST(SaveThreadTest, RunsEachSaveOnItsThreadAndHandsTheOutcomeBack) {
  SaveThread saves;
  EXPECT_EQ(saves.fd(), -1);  // nothing to wait for
  std::vector<SaveThread::Outcome> outcomes;
  const SaveThread::Outcome given[] = {"Activated", std::nullopt, "Pending"};
  for (const SaveThread::Outcome& outcome : given) {
    std::promise<void> release;
    std::thread::id ran_on;
    bool stops_blocked = false;
    saves.Start(
        [&] {
          ran_on = std::this_thread::get_id();
          sigset_t blocked;
          pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
          stops_blocked = sigismember(&blocked, SIGTERM) == 1 && sigismember(&blocked, SIGINT) == 1;
          release.get_future().wait();
          return outcome;
        },
        [&](SaveThread::Outcome stored) { outcomes.push_back(std::move(stored)); });
    // Start() returned while the save still runs: the caller goes on.
    const int fd = saves.fd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd, 0));
    release.set_value();
    ASSERT_TRUE(Readable(fd, 10000));
    saves.Collect();
    EXPECT_EQ(saves.fd(), -1);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_TRUE(stops_blocked);
  }
  EXPECT_EQ(outcomes, std::vector<SaveThread::Outcome>(std::begin(given), std::end(given)));
}

TEST(SaveThreadTest, EndingWaitsForTheSaveUnderWay) {
  std::promise<void> started, release;
  bool finished = false;
  auto saves = std::make_unique<SaveThread>();
  saves->Start(
      [&]() -> SaveThread::Outcome {
        started.set_value();
        release.get_future().wait();
        finished = true;
        return "Activated";
      },
      [](SaveThread::Outcome) {});
  started.get_future().wait();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  saves.reset();
  EXPECT_TRUE(finished);
  releaser.join();
}

}  // namespace
