#include "Platform/ThreadContext.h"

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

PostedSync::PostedSync() : token(new char{}) { __tsan_release(token); }
// The closure is moved into Qt's event after capture; the last capture releases
// again so that the moves before it are covered too.
PostedSync::PostedSync(PostedSync&& other) noexcept : token(other.token) {
    other.token = nullptr;
    if (token) __tsan_release(token);
}
PostedSync::~PostedSync() { delete token; }
void PostedSync::acquire() const {
    if (token) __tsan_acquire(token);
}
#endif

void failMainThreadAssertion(const char* file, int line, const char* function) {
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": " + function +
                             " must run on the main thread\n";
    std::fputs(text.c_str(), stderr);
    std::abort();
}
}  // namespace detail

}  // namespace brevanto
