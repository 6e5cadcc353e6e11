/*
 * Carries either a value or an error message out of a function that can fail. Both constructors
 * convert implicitly, so a function can return a plain value or the Error from MakeError. Callers
 * test ok() first, then read value() or error(). The void form has no value to hold and keeps just
 * a flag and the message.
 */
#pragma once
// An expected-style result for runtime failures (a bad file, a refused
// input): either a value or an error message meant for a person.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : data_(std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : data_(std::move(error)) {}  // NOLINT

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // With asserts compiled out, std::get still throws std::bad_variant_access on an error.
    T& value() & {
        assert(ok() && "Result::value() on an error; check ok() first");
        return std::get<0>(data_);
    }
    const T& value() const& {
        assert(ok() && "Result::value() on an error; check ok() first");
        return std::get<0>(data_);
    }
    // Chosen for a temporary or moved Result: the value can be moved out instead of copied.
    T&& value() && {
        assert(ok() && "Result::value() on an error; check ok() first");
        return std::get<0>(std::move(data_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const std::string& error() const {
        assert(!ok() && "Result::error() on a value");
        return std::get<1>(data_).message;
    }

  private:
    // Index 0 is the value and index 1 the error; ok() and the accessors rely on this order.
    std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    // A default-constructed result means success, so error() is then an empty string.
    Result() = default;
    Result(Error error) : error_(std::move(error.message)), failed_(true) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    std::string error_;
    bool failed_ = false;
};

inline Error MakeError(std::string message) {
    return Error{std::move(message)};
}

}  // namespace base
