/*
 * Implements the shared state behind ContextHandle and the rules that pick a context for a thread.
 * Every copy of a handle points at one ContextState. The object pointer and the running count are
 * read and written under its mutex, while the stop flag lives in its CancellationToken.
 * currentContextHandle tries three sources in order: a context installed by ThreadContextScope,
 * then the application's handle on the application's thread, then a per-thread fallback made on
 * first use. mainContextHandle and contextHandleOf turn plain objects into handles.
 */
#include "Platform/Concurrency/ThreadContext.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace brevanto {

namespace {

// Set and restored only by ThreadContextScope; while it is empty, currentContextHandle falls
// through to the main or fallback context.
thread_local ContextHandle registeredContext;

// Made on first use on a thread that registered none; closed and destroyed
// when the thread ends, on that thread.
struct FallbackContext {
    // The handle is declared before the object, so it exists when the object is built and both
    // share one state; opening last is what makes posts through it accepted.
    FallbackContext() : handle(ContextHandle::make()), object(std::make_unique<detail::ContextObject>(handle)) {
        handle.open(object.get());
    }
    // Closing in the body, before the members are destroyed, makes copies of the handle held
    // elsewhere refuse posts before the object itself goes away.
    ~FallbackContext() { handle.close(); }
    ContextHandle handle;
    std::unique_ptr<detail::ContextObject> object;
};
thread_local std::unique_ptr<FallbackContext> fallbackContext;

}  // namespace

// ---- handles -------------------------------------------------------------------

QObject* ContextHandle::object() const {
    // An empty handle has no state to lock, so the queries answer "nothing" instead.
    if (!state_) return nullptr;
    std::lock_guard lock(state_->mutex);
    return state_->object;
}

bool ContextHandle::isStopping() const { return state_ && state_->stopping.isCancelled(); }

// An empty handle returns 0 and keeps no callback, so that callback never runs.
std::uint64_t ContextHandle::onStop(std::function<void()> callback) const {
    if (!state_) return 0;
    return state_->stopping.onCancel(std::move(callback));
}

void ContextHandle::removeOnStop(std::uint64_t id) const {
    if (state_) state_->stopping.removeCallback(id);
}

// These expect a handle from make(); unlike the queries above they do not check for an empty one.
void ContextHandle::open(QObject* object) const {
    std::lock_guard lock(state_->mutex);
    state_->object = object;
}

void ContextHandle::beginStop() const { state_->stopping.cancel(); }

void ContextHandle::close() const {
    std::lock_guard lock(state_->mutex);
    state_->object = nullptr;
}

void ContextHandle::taskStarted() const {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
}

void ContextHandle::taskEnded() const {
    std::lock_guard lock(state_->mutex);
    --state_->running;
}

int ContextHandle::runningTasks() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

// ---- the contexts ---------------------------------------------------------------

QObject* mainThreadContext() { return QCoreApplication::instance(); }

ContextHandle mainContextHandle() {
    QObject* app = QCoreApplication::instance();
    if (!app) return {};
    // Never destroyed: work posted during exit must still find them.
    static auto* const mutex = new std::mutex;
    static auto* const handle = new ContextHandle;
    static QObject* bound = nullptr;
    std::lock_guard lock(*mutex);
    // A new application, or a handle closed by the previous one's destruction, gets a fresh state,
    // so old copies stay closed and new work reaches the live application.
    if (bound != app || !handle->isOpen()) {
        *handle = ContextHandle::make();
        handle->open(app);
        bound = app;
        // Runs in the application's destructor: nothing is posted to it after.
        QObject::connect(app, &QObject::destroyed, [closing = *handle] { closing.close(); });
    }
    return *handle;
}

bool isMainThread() {
    QObject* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

// On the application's thread with no registered context, the application's handle is used; any
// other thread gets its own lazily made fallback.
ContextHandle currentContextHandle() {
    // An actor's thread keeps its context after it closed: work there is refused.
    if (!registeredContext.isEmpty()) return registeredContext;
    QObject* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) return mainContextHandle();
    if (!fallbackContext) fallbackContext = std::make_unique<FallbackContext>();
    return fallbackContext->handle;
}

QObject* currentThreadContext() { return currentContextHandle().object(); }

// Each plain object gets a fresh state on every call, so two handles for the same object compare
// unequal and nothing here ever closes them.
ContextHandle contextHandleOf(QObject* object) {
    if (!object) return {};
    if (object == QCoreApplication::instance()) return mainContextHandle();
    if (const auto* own = dynamic_cast<const detail::ContextObject*>(object)) return own->handle();
    ContextHandle borrowed = ContextHandle::make();
    borrowed.open(object);
    return borrowed;
}

// The previous context is moved out before the new one is installed, and the destructor moves it
// back, so nested scopes unwind in order.
ThreadContextScope::ThreadContextScope(ContextHandle context) : previous_(std::move(registeredContext)) {
    registeredContext = std::move(context);
}

ThreadContextScope::~ThreadContextScope() { registeredContext = std::move(previous_); }

namespace detail {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

void tsanRelease(const void* address) { __tsan_release(const_cast<void*>(address)); }
void tsanAcquire(const void* address) { __tsan_acquire(const_cast<void*>(address)); }
#endif

// The message is built first and written in one call, then the process aborts.
void failMainThreadAssertion(const char* file, int line, const char* function) {
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": " + function +
                             " must run on the main thread\n";
    std::fputs(text.c_str(), stderr);
    std::abort();
}
}  // namespace detail

}  // namespace brevanto
