#pragma once
// Termination signals as events of the main thread's loop. main() blocks
// SIGTERM and SIGINT first thing, before any thread starts, so every thread
// inherits the block and no thread is ever interrupted by them; a source then
// reads them from a signalfd and reports each on the main thread. A second
// signal while the first is being handled is simply read and reported again.
//
// Programs started by the application inherit the block across exec; start
// them with the mask cleared (unblockTerminationSignals in the child).
#include <QObject>

class QSocketNotifier;

namespace brevanto {

// Blocks SIGTERM and SIGINT in the calling thread (and the threads it starts later).
void blockTerminationSignals();
// Clears that block in the calling thread.
void unblockTerminationSignals();

class TerminationSignalSource final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignalSource(QObject* parent = nullptr);
    ~TerminationSignalSource() override;
    TerminationSignalSource(const TerminationSignalSource&) = delete;
    TerminationSignalSource& operator=(const TerminationSignalSource&) = delete;

    // False when no signalfd could be made (the signals then stay blocked and unread).
    bool isValid() const { return fd_ >= 0; }

signals:
    void received(int signalNumber);

private:
    void drain();
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brevanto
