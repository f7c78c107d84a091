#pragma once
// What a callable handed to a helper that runs it in or for a coroutine may be
// (runOn and so an actor's onActor, runInBackground, the driver's
// withHelperProxy): every such helper, the engine's own included, checks its
// callable with the SafeAwaitedBody constraint or BREVANTO_CHECK_AWAITED_BODY.
//
// g++ 12 destroys twice a temporary with a non-trivial destructor that is
// written inside a co_await full-expression, as in
// `co_await runOn(ctx, [name] { .. })` or `co_await f(Agg{..})` / `f({..})`:
// the temporary is copied bit for bit and both copies are destroyed, so
// whatever it owns (a string, a shared_ptr, a heap buffer) is released twice.
// The rule: name owning lambdas and aggregates on a line before the co_await.
// A callable is therefore either trivially copyable (it captures only
// references, `this` and plain numbers), or it is a named closure passed as an
// lvalue, which the helper copies:
//
//     auto body = [this, name]() -> QCoro::Task<void> { .. };
//     co_await onActor(body);
//
// Aggregates cannot be checked at compile time; the rule holds for them all the same.
#include <type_traits>

namespace brevanto::detail {

// `F` is the argument's forwarding type (F&& of the helper).
template <typename F>
inline constexpr bool isSafeAwaitedBody =
    std::is_lvalue_reference_v<F> || std::is_trivially_copyable_v<std::remove_cvref_t<F>>;

// The same as a constraint, for helpers that offer overloads.
template <typename F>
concept SafeAwaitedBody = isSafeAwaitedBody<F>;

}  // namespace brevanto::detail

#define BREVANTO_CHECK_AWAITED_BODY(F)                                                              \
    static_assert(::brevanto::detail::isSafeAwaitedBody<F>,                                         \
                  "a callable that owns captured values must be named and passed as an lvalue: "    \
                  "g++ 12 destroys a temporary written inside a co_await expression twice (see "   \
                  "Platform/Concurrency/AwaitedBody.h)")
