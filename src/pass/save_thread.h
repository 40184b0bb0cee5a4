// The thread beside the pass's loop that runs the saves, so that a save that
// waits on the database (a row lock held by an editor, a failover) holds
// neither the transfers nor the page-text children: their bounds go on
// counting only time in which the loop serves them.
//
// Saves still go one at a time, in the order they are handed over, on the
// process's one database connection; the loop hands over the next only
// after the last one's outcome has come back.
#ifndef NEWSBRIEF_PASS_SAVE_THREAD_H_
#define NEWSBRIEF_PASS_SAVE_THREAD_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class SaveThread {
 public:
  // The status a record's saves left in its row, nothing when none took effect.
  using Outcome = std::optional<std::string>;

  SaveThread();
  // Waits for a save under way, then ends the thread.
  ~SaveThread();
  SaveThread(const SaveThread&) = delete;
  SaveThread& operator=(const SaveThread&) = delete;

  // Runs `saves` on the thread; `done` gets its outcome from Collect(). Where
  // no thread or descriptor could be had, it runs here and now.
  void Start(std::function<Outcome()> saves, std::function<void(Outcome)> done);
  // Readable once a save has ended; -1 when there is none to wait for.
  int fd() const;
  // Hands the outcome of a save that ended to its `done`.
  void Collect();

 private:
  void Loop();

  int wake_ = -1;  // an eventfd
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::function<Outcome()> work_;
  std::optional<Outcome> outcome_;
  bool quit_ = false;
  std::function<void(Outcome)> done_;  // of the save under way; the loop's own
};

#endif  // NEWSBRIEF_PASS_SAVE_THREAD_H_
