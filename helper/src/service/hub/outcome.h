#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pelko::helper {

// A value or the text of why there is none, for callers that branch on failure.
template <class T>
class Outcome {
public:
    static Outcome success(T value) { return Outcome(std::move(value), {}); }
    static Outcome failure(std::string error) { return Outcome(std::nullopt, std::move(error)); }

    [[nodiscard]] bool ok() const { return _value.has_value(); }
    [[nodiscard]] const T &value() const { return *_value; }
    [[nodiscard]] T &value() { return *_value; }
    [[nodiscard]] const std::string &error() const { return _error; }

private:
    Outcome(std::optional<T> v, std::string e) : _value(std::move(v)), _error(std::move(e)) {}
    std::optional<T> _value;
    std::string _error;
};

}  // namespace pelko::helper
