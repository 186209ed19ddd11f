#pragma once

#include <QCoro/QCoroTask>
#include <QTest>
#include <QVariant>

#include <memory>

namespace velto::ui::test {

// What a task gave, recorded by a coroutine that awaits it on the test's behalf.
template <typename T = QVariant> struct Outcome
{
    bool done = false;
    T value{};
};

template <typename T> QCoro::Task<> record(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    out->value = co_await task;
    out->done = true;
}

template <typename T> std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    record(std::move(task), out);
    return out;
}

// Spins the event loop until the watched task is done (at most one second).
template <typename T> bool completes(const std::shared_ptr<Outcome<T>>& out)
{
    return QTest::qWaitFor([&] { return out->done; }, 1000);
}

} // namespace velto::ui::test
