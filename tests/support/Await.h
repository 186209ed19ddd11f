#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

namespace velto::test {

// Runs a task to its end on a nested event loop and gives its value. Unlike QCoro::waitFor it
// takes results that have no default value (Result<T>).
template <typename T> T run(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(std::move(task));
    } else {
        std::optional<T> out;
        QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> {
            into.emplace(co_await std::move(t));
        }(std::move(task), out));
        return std::move(*out);
    }
}

} // namespace velto::test
