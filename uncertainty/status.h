// The outcome of a call that can fail on its input: a value or a message.
// The room never ends the process and throws nothing at its callers; every
// refusal reaches them as one of these.
#ifndef UNCERTAINTY_STATUS_H_
#define UNCERTAINTY_STATUS_H_

#include <optional>
#include <string>
#include <utility>

namespace uncertainty {

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(std::string message) {
    Result r;
    r.message_ = std::move(message);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  const T* operator->() const { return &*value_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string message_;
};

}  // namespace uncertainty

#endif  // UNCERTAINTY_STATUS_H_
