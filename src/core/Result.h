#pragma once

#include <QString>
#include <QVariant>

#include <utility>
#include <variant>

namespace velto {

// An error as a value: a machine-readable code (for backend errors the code the data backend
// reports, e.g. "23505" or "PGRST116") and a human-readable message.
struct Error
{
    QString code;
    QString message;
    QString details;

    // The one way to make an error: a code (backend/ErrorCodes.h for the data backend's), what
    // happened, and optionally more.
    static Error of(QLatin1StringView code, QString message, QString details = {})
    {
        return Error{QString(code), std::move(message), std::move(details)};
    }

    QString toString() const { return code.isEmpty() ? message : code + QStringLiteral(": ") + message; }
    bool operator==(const Error&) const = default;
};

template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    static Result failure(QString code, QString message)
    {
        return Result(Error{std::move(code), std::move(message), {}});
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}

    static Result failure(QString code, QString message)
    {
        return Result(Error{std::move(code), std::move(message), {}});
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

using Status = Result<void>;

} // namespace velto
