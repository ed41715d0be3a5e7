#include "ui/action_guard.h"

#include "utils/console.h"

#include <QString>

namespace {

// Everything runs on the GUI thread; the state is per thread all the same, so a worker that
// ever runs an action cannot mix its failures with the window's.
thread_local int depth = 0;
thread_local std::exception_ptr first_failure;

} // namespace

ActionScope::ActionScope() noexcept
{
    ++depth;
}

ActionScope::~ActionScope()
{
    if (--depth > 0 || !first_failure)
        return;
    const std::exception_ptr failure = std::exchange(first_failure, nullptr);
    try {
        report_abandoned(failure);
    } catch (...) {
        // Nothing is left to tell the user with; the action is abandoned all the same.
    }
}

void ActionScope::fail(std::exception_ptr failure) noexcept
{
    if (!first_failure)
        first_failure = std::move(failure);
}

bool action_failed() noexcept
{
    return first_failure != nullptr;
}

void report_abandoned(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        print_error("Action abandoned: " + QString::fromUtf8(error.what()));
    } catch (...) {
        print_error(QStringLiteral("Action abandoned: unknown failure"));
    }
}
