#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// Where a user action's failures stop. Qt's own frames are built without exception cleanup, so
// a failure must never unwind through them: every slot the window and the pages connect runs
// inside `run_action`, which catches what escapes it. One action writes one line on standard
// error ("tovi: Action abandoned: ..."), whatever slots it ran nested inside Qt (a setText
// whose textChanged runs another slot); the first failure is the one named.
class ActionScope {
public:
    ActionScope() noexcept;
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

    void fail(std::exception_ptr failure) noexcept;
};

// True once a slot nested in the running action has failed: code that set off that slot through
// Qt (setText, emit) checks it to abandon the rest of its action.
bool action_failed() noexcept;

// Writes the one line for an abandoned action.
void report_abandoned(const std::exception_ptr& failure);

template <class Call> void run_action(Call&& call) noexcept
{
    ActionScope scope;
    try {
        std::forward<Call>(call)();
    } catch (...) {
        scope.fail(std::current_exception());
    }
}

// A slot for `connect` that runs `method` on `object` as one action. It takes as many of the
// signal's arguments as the method does, as a plain member-function slot would.
template <class Object, class Method> auto guarded(Object* object, Method method)
{
    return [ object,
             method ](auto&&... args) requires std::invocable<Method, Object*, decltype(args)...>
    {
        run_action([&] { std::invoke(method, object, std::forward<decltype(args)>(args)...); });
    };
}

// The same for a lambda or any other callable.
template <class Slot> auto guarded(Slot slot)
{
    return [slot](auto&&... args) requires std::invocable<const Slot&, decltype(args)...>
    {
        run_action([&] { std::invoke(slot, std::forward<decltype(args)>(args)...); });
    };
}
