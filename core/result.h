#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

// A failure. The text names the format or component first ("SCX: truncated payload");
// callers that pass it on put their own prefix in front (see withPrefix).
struct Error {
    std::string message;
};

// The outcome of a reader or loader: either the value it built or an Error. Nothing is
// thrown. Operations that only succeed or fail return Result<bool> holding true.
template <typename T>
class Result {
public:
    using ValueType = T;

    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // Taking the value of a failed result (or the error of a successful one) is a
    // programming error; std::get reports it rather than reading garbage.
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }

    const Error& error() const { return std::get<1>(data_); }
    Error& error() { return std::get<1>(data_); }

    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> data_;
};

// Wraps another component's failure: "<prefix>: <inner text>".
inline Error withPrefix(std::string_view prefix, const Error& inner) {
    std::string text;
    text.reserve(prefix.size() + 2 + inner.message.size());
    text.append(prefix);
    text.append(": ");
    text.append(inner.message);
    return Error{std::move(text)};
}

inline Error makeError(std::string text) { return Error{std::move(text)}; }

}  // namespace velmora
