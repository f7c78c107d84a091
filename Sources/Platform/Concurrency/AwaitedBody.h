#pragma once
// What a callable handed to runOn (and so to an actor's onActor) may be.
//
// g++ 12 miscompiles a lambda expression written inside a co_await expression,
// as in `co_await runOn(ctx, [name] { .. })`: the closure is copied bit for bit
// and both copies are destroyed, so whatever it captured by value and owns (a
// string, a shared_ptr) is released twice. Such a body is therefore either
// trivially copyable (it captures only references, `this` and plain numbers),
// or it is a named closure passed as an lvalue, which runOn copies:
//
//     auto body = [this, name]() -> QCoro::Task<void> { .. };
//     co_await onActor(body);
#include <type_traits>

namespace brevanto::detail {

template <typename F>
inline constexpr bool isSafeAwaitedBody =
    std::is_lvalue_reference_v<F> || std::is_trivially_copyable_v<std::remove_cvref_t<F>>;

}  // namespace brevanto::detail

#define BREVANTO_CHECK_AWAITED_BODY(F)                                                              \
    static_assert(::brevanto::detail::isSafeAwaitedBody<F>,                                         \
                  "a body that owns captured values must be a named closure passed as an lvalue: "  \
                  "g++ 12 destroys a lambda written inside a co_await expression twice (see "      \
                  "Platform/AwaitedBody.h)")
