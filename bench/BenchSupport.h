#pragma once
// What several benchmarks need: an application object on the benchmark's
// thread, so that awaiting and posting work as in the application.
#include <QCoreApplication>

namespace brevanto::bench {

inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "brevanto_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) static QCoreApplication app(argc, argv);
}

}  // namespace brevanto::bench
