// Error values shared by every layer.
//
// A failure is returned, never thrown across layers: an operation hands back
// its result together with an optional Error, whose text is exactly what the
// job prints about it (after "get Html false", "save", "ChatCompletion error: "
// or "panic: "). Callers that decide on a failure look at its kind, never at
// its text: the text is for people and may be reworded.
#ifndef NEWSBRIEF_BASE_ERROR_H_
#define NEWSBRIEF_BASE_ERROR_H_

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// The few kinds of failure that a caller decides on; every other failure is
// kOther.
enum class ErrorKind {
  kOther,
  // The request was never sent (its connection was found broken first), so
  // it cannot have run: sending it again on another connection is safe.
  kNotSent,
  // The connection broke: a request sent on it may or may not have run.
  kConnectionLost,
  // The job's own machine ran short (no file descriptor to be had), so the
  // work was never tried: it says nothing about what it was for.
  kJobShortage,
};

// Whether `error_number` (an errno value) is the process or the system out
// of file descriptors.
inline bool IsDescriptorShortage(int error_number) {
  return error_number == EMFILE || error_number == ENFILE;
}

struct Error {
  std::string text;
  ErrorKind kind = ErrorKind::kOther;
};

// Shorthand for operations that only succeed or fail.
using MaybeError = std::optional<Error>;

// A value or an error, for operations whose result is useless on failure.
// The error type may be a richer one than Error where a caller decides on it.
template <typename T, typename E = Error>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  const E& error() const { return std::get<E>(state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace base

#endif  // NEWSBRIEF_BASE_ERROR_H_
