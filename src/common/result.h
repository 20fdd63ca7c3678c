// Expected failures as values: a Result carries either a value or the
// user-visible error text. Exceptions are for programming errors only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kelvor {

// The text of an expected failure, as the user reads it.
struct Error {
  std::string text;
};

// Wraps a cause with a few words of context: "context: cause".
inline Error wrapError(std::string_view context, std::string_view cause) {
  std::string t(context);
  t += ": ";
  t += cause;
  return Error{std::move(t)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}     // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Precondition: ok().
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  // Precondition: !ok().
  const std::string& error() const { return std::get<1>(v_).text; }
  Error takeError() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : err_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return err_.text; }
  Error takeError() && { return std::move(err_); }

 private:
  Error err_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kelvor
