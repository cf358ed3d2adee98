// Why something failed, carried up from the reader that found out to the layer
// that tells the user: the file, what is wrong with it and where (a byte offset
// in a binary file, a line and column in a text file). Readers return these and
// show nothing; the menus and the open flow turn them into a catalogue message
// and put the one-line text in the status line and on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace base {

// A place in a file: a byte offset, or a 1-based line and column; unknown parts stay unset.
struct Where {
  int64_t offset = -1;
  int line = 0;
  int column = 0;

  static Where at_byte(int64_t offset) { return {offset, 0, 0}; }
  static Where at_line(int line, int column) { return {-1, line, column}; }
};

// Success (empty what) or a failure with its reason.
struct Status {
  std::string file;   // the file concerned ("" when there is none)
  std::string what;   // what is wrong, in words; empty when all went well
  Where where;
  // The catalogue message a lower layer has already shown for this failure
  // (0 when none): the caller then adds no message of its own.
  int shown = 0;

  // A failure of file: what, found at where.
  static Status failure(std::string file, std::string what, Where where = {}) {
    return {std::move(file), std::move(what), where, 0};
  }

  bool ok() const { return what.empty(); }
  explicit operator bool() const { return ok(); }

  // The line shown to users: "file:line:column: what" for a place in a text,
  // "file: what (at byte N)" for a place in a binary file, else "file: what"
  // ("line L, column C: what" and "what" when there is no file).
  std::string to_text() const;
};

// A value, or the reason there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(std::move(failure)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The reason of a failure (ok() for a value).
  const Status& status() const { return status_; }
  // The value alone, for callers that only need to know whether there is one.
  operator std::optional<T>() const& { return value_; }
  operator std::optional<T>() && { return std::move(value_); }

 private:
  std::optional<T> value_;
  Status status_;
};

// Why a file that read_file could not read is unreadable: missing, a folder,
// not permitted, larger than max_bytes, or unreadable for another reason.
Status unreadable_file(const std::string& path, uint64_t max_bytes = uint64_t(1) << 31);

}  // namespace base
