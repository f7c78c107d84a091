#pragma once
// Where code runs. Every thread that awaits has a context object living on it;
// resumptions and enqueued work are posted to that object's event queue, so
// they run on the thread that owns it and never on the thread that sent them.
//
//  - the main thread's context is the QCoreApplication;
//  - an actor's thread registers its own context object (see Actor.h);
//  - any other Qt thread gets one made on first use (the thread must run an
//    event loop for posted work to run).
#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

namespace brevanto {

// The context object of the calling thread.
QObject* currentThreadContext();

// The main thread's context (the application object); nullptr before it exists.
QObject* mainThreadContext();

// True on the thread of the QCoreApplication (also true while there is none,
// when there is nothing to compare against).
bool isMainThread();

// Makes `context` the calling thread's context while alive (restores the
// previous one after). Used by threads that own a long-lived context object.
class ThreadContextScope {
public:
    explicit ThreadContextScope(QObject* context);
    ~ThreadContextScope();
    ThreadContextScope(const ThreadContextScope&) = delete;
    ThreadContextScope& operator=(const ThreadContextScope&) = delete;

private:
    QObject* previous_;
};

namespace detail {
#if defined(__SANITIZE_THREAD__)
// Qt's event queue synchronises with locks ThreadSanitizer cannot see; posting
// tells it that everything before the post happens before the posted work.
// It must be the closure's last capture (see the move constructor).
struct PostedSync {
    PostedSync();
    PostedSync(PostedSync&& other) noexcept;
    PostedSync& operator=(PostedSync&&) = delete;
    void acquire() const;
};
#endif
}  // namespace detail

// Enqueues `fn` on `context`'s thread; it runs on a later turn of that thread's
// event loop, also when called from that very thread. Safe from any thread while
// `context` is alive; if `context` is destroyed first, `fn` is dropped unrun.
// Returns false (and drops `fn`) when `context` is null.
template <typename F>
bool postTo(QObject* context, F&& fn) {
    if (!context) return false;
#if defined(__SANITIZE_THREAD__)
    return QMetaObject::invokeMethod(
        context,
        [fn = std::decay_t<F>(std::forward<F>(fn)), sync = detail::PostedSync{}]() mutable {
            sync.acquire();
            fn();
        },
        Qt::QueuedConnection);
#else
    return QMetaObject::invokeMethod(context, std::decay_t<F>(std::forward<F>(fn)), Qt::QueuedConnection);
#endif
}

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
