#include "Platform/Concurrency/ThreadContext.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace brevanto {

namespace {
thread_local QObject* registeredContext = nullptr;
// Made on first use on a thread that registered none; lives as long as the thread.
thread_local std::unique_ptr<QObject> fallbackContext;
}  // namespace

QObject* mainThreadContext() { return QCoreApplication::instance(); }

bool isMainThread() {
    QObject* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

QObject* currentThreadContext() {
    if (registeredContext) return registeredContext;
    QObject* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) return app;
    if (!fallbackContext) fallbackContext = std::make_unique<QObject>();
    return fallbackContext.get();
}

ThreadContextScope::ThreadContextScope(QObject* context) : previous_(registeredContext) {
    registeredContext = context;
}

ThreadContextScope::~ThreadContextScope() { registeredContext = previous_; }

namespace detail {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

// The sync address is the object itself, so acquiring reads nothing that the
// posting thread wrote. The closure is moved into Qt's event after capture; the
// move releases again at the final address, covering the moves before it.
PostedSync::PostedSync() { __tsan_release(this); }
PostedSync::PostedSync(PostedSync&&) noexcept { __tsan_release(this); }
void PostedSync::acquire() const { __tsan_acquire(const_cast<PostedSync*>(this)); }
#endif

void failMainThreadAssertion(const char* file, int line, const char* function) {
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": " + function +
                             " must run on the main thread\n";
    std::fputs(text.c_str(), stderr);
    std::abort();
}
}  // namespace detail

}  // namespace brevanto
