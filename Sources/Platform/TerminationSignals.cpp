/*
 * Blocks or unblocks the SIGTERM and SIGINT set per thread, and turns pending signals into Qt
 * signals by reading a non-blocking signalfd whenever a socket notifier reports it readable.
 */
#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace brevanto {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignalSource::TerminationSignalSource(QObject* parent) : QObject(parent) {
    const sigset_t set = terminationSignals();
    // The signals must already be blocked in every thread, or their default action runs before the
    // signalfd can read them.
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // On failure no notifier is made, so isValid() stays false and received is never emitted.
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

TerminationSignalSource::~TerminationSignalSource() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void TerminationSignalSource::drain() {
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        emit received(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace brevanto
