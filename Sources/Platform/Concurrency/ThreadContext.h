#pragma once
// Where code runs. Every thread that awaits has a context object living on it;
// resumptions and enqueued work are posted to that object's event queue, so
// they run on the thread that owns it and never on the thread that sent them.
//
//  - the main thread's context is the QCoreApplication;
//  - an actor's thread registers its own context object (see Actor.h);
//  - any other Qt thread gets one made on first use (the thread must run an
//    event loop for posted work to run).
//
// Work that must reach a context later, from another thread (a resumption, a
// reply), holds a ContextHandle rather than the object: posting through a
// handle is safe at any time, and is refused once the context is gone.
#include "Platform/Concurrency/Cancellation.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace brevanto {

namespace detail {

#if defined(__SANITIZE_THREAD__)
// Qt synchronises its event queues, thread pools and thread joins with locks
// and atomics ThreadSanitizer cannot see (Qt is not instrumented). A hand-off
// through Qt releases here and acquires on the far side, so everything before
// the hand-off happens before the work handed over.
void tsanRelease(const void* address);
void tsanAcquire(const void* address);

// Posting's hand-off: the sync address is the object itself, so acquiring
// reads nothing the posting thread wrote. The closure is moved into Qt's event
// after capture; each move releases again at the final address. Qt destroys
// the closure on whichever thread drops it last (the poster, when the work
// already ran), so the work releases once it ran and the destructor acquires.
// It must be the closure's last capture, so it is destroyed first.
struct PostedSync {
    PostedSync() { tsanRelease(this); }
    PostedSync(PostedSync&&) noexcept { tsanRelease(this); }
    PostedSync& operator=(PostedSync&&) = delete;
    ~PostedSync() { tsanAcquire(this); }
    void acquire() const { tsanAcquire(this); }
    void release() const { tsanRelease(this); }
};
#endif

// An error crosses threads inside std::exception_ptr, whose reference count
// lives in the standard library, which is not instrumented either: the thread
// that drops the last reference frees the error after another thread read it,
// in an order ThreadSanitizer cannot see. A reader that turns an error from
// another thread into text ends its read with errorReadDone, and the error's
// destructor begins with errorFreed.
inline void errorReadDone([[maybe_unused]] const void* error) {
#if defined(__SANITIZE_THREAD__)
    tsanRelease(error);
#endif
}
inline void errorFreed([[maybe_unused]] const void* error) {
#if defined(__SANITIZE_THREAD__)
    tsanAcquire(error);
#endif
}

// One thread context as handles see it.
struct ContextState {
    std::mutex mutex;
    QObject* object = nullptr;  // none before the context opens and once it closed
    int running = 0;            // hop bodies and spawned tasks running on it now
    CancellationToken stopping;  // cancelled when its actor begins to stop
};

}  // namespace detail

// Enqueues `fn` on `context`'s thread; it runs on a later turn of that thread's
// event loop, also when called from that very thread. Safe from any thread while
// `context` is alive; if `context` is destroyed first, `fn` is dropped unrun.
// Returns false (and drops `fn`) when `context` is null. Work that may outlive
// the context posts through a ContextHandle instead.
template <typename F>
bool postTo(QObject* context, F&& fn) {
    if (!context) return false;
#if defined(__SANITIZE_THREAD__)
    return QMetaObject::invokeMethod(
        context,
        [fn = std::decay_t<F>(std::forward<F>(fn)), sync = detail::PostedSync{}]() mutable {
            sync.acquire();
            fn();
            sync.release();
        },
        Qt::QueuedConnection);
#else
    return QMetaObject::invokeMethod(context, std::decay_t<F>(std::forward<F>(fn)), Qt::QueuedConnection);
#endif
}

// A thread context held by work that reaches it later. Copies refer to the
// same context. An empty handle refuses everything.
class ContextHandle {
public:
    ContextHandle() = default;
    bool isEmpty() const { return !state_; }

    // The context object; none once the context is gone (or for an empty handle).
    QObject* object() const;
    bool isOpen() const { return object() != nullptr; }
    // Its actor has begun to stop: it takes no new work.
    bool isStopping() const;

    // Enqueues `fn` as postTo does, while the context lives; false when it is
    // gone, and then `fn` is left to the caller (an rvalue argument dies with
    // the caller's full-expression).
    template <typename F>
    bool post(F&& fn) const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (!state_->object) return false;
        return postTo(state_->object, std::forward<F>(fn));
    }

    // Runs `callback` once, on the stopping thread, when the context's actor
    // begins to stop; at once (answering 0) when it already has. Awaiters use
    // it to end a wait whose thread is going away.
    std::uint64_t onStop(std::function<void()> callback) const;
    void removeOnStop(std::uint64_t id) const;

    bool operator==(const ContextHandle& other) const { return state_ == other.state_; }

    // For Actor and the thread-context registry: a handle to a new context,
    // not yet open.
    static ContextHandle make() { return ContextHandle(std::make_shared<detail::ContextState>()); }
    void open(QObject* object) const;
    // Runs the stop callbacks and marks the context stopping; idempotent.
    void beginStop() const;
    // From here on nothing more is posted to the object.
    void close() const;
    // Counts the hop bodies and spawned tasks running on the context.
    void taskStarted() const;
    void taskEnded() const;
    int runningTasks() const;

private:
    explicit ContextHandle(std::shared_ptr<detail::ContextState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ContextState> state_;
};

namespace detail {
// The object of a context that has a handle (an actor's, a thread's own).
class ContextObject final : public QObject {
public:
    explicit ContextObject(ContextHandle handle) : handle_(std::move(handle)) {}
    const ContextHandle& handle() const { return handle_; }

private:
    ContextHandle handle_;
};
}  // namespace detail

// The context object of the calling thread.
QObject* currentThreadContext();
// The same as a handle.
ContextHandle currentContextHandle();

// The main thread's context (the application object); nullptr before it exists.
QObject* mainThreadContext();
// The same as a handle (refusing everything while there is no application).
ContextHandle mainContextHandle();

// The handle of a context object: an actor's, a thread's own or the
// application; any other object gets a handle that posts to it as long as the
// caller keeps it alive. `object` must be alive during the call.
ContextHandle contextHandleOf(QObject* object);

// True on the thread of the QCoreApplication (also true while there is none,
// when there is nothing to compare against).
bool isMainThread();

// Makes `context` the calling thread's context while alive (restores the
// previous one after). Used by threads that own a long-lived context object.
class ThreadContextScope {
public:
    explicit ThreadContextScope(ContextHandle context);
    ~ThreadContextScope();
    ThreadContextScope(const ThreadContextScope&) = delete;
    ThreadContextScope& operator=(const ThreadContextScope&) = delete;

private:
    ContextHandle previous_;
};

namespace detail {
[[noreturn]] void failMainThreadAssertion(const char* file, int line, const char* function);
}  // namespace detail

}  // namespace brevanto

// Debug builds stop at once when the enclosing code is not on the main thread.
#ifdef NDEBUG
#define BREVANTO_ASSERT_MAIN_THREAD() ((void)0)
#else
#define BREVANTO_ASSERT_MAIN_THREAD()                                                       \
    (::brevanto::isMainThread()                                                             \
         ? (void)0                                                                          \
         : ::brevanto::detail::failMainThreadAssertion(__FILE__, __LINE__, __func__))
#endif
