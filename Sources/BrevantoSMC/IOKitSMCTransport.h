#pragma once
// The transport over the AppleSMC user client: opens a connection on
// construction, serialises every structured call with one lock, and closes the
// connection when destroyed. There is no reconnect: a new transport is made.
#include "BrevantoSMC/SMCTransport.h"
#include "Platform/IOKit.h"

#include <memory>
#include <mutex>

namespace brevanto {

class IOKitSMCTransport final : public SMCTransport {
public:
    // Opens the "AppleSMC" service of the process's IOKit backend, and keeps
    // that backend alive while the connection is open, also when another is
    // installed meanwhile. Throws SMCError::serviceNotFound or SMCError::openFailed.
    IOKitSMCTransport();
    // The same over a given backend, which must outlive the transport.
    explicit IOKitSMCTransport(iokit::IOKitServices& services);
    ~IOKitSMCTransport() override;

    IOKitSMCTransport(const IOKitSMCTransport&) = delete;
    IOKitSMCTransport& operator=(const IOKitSMCTransport&) = delete;

    SMCParamStruct call(const SMCParamStruct& request) override;

    iokit::io_connect_t connection() const { return connection_; }

private:
    explicit IOKitSMCTransport(std::shared_ptr<iokit::IOKitServices> backend);
    void open();

    // The process's backend when the connection was opened through it.
    const std::shared_ptr<iokit::IOKitServices> owned_;
    iokit::IOKitServices& services_;
    iokit::io_connect_t connection_ = 0;
    std::mutex callLock_;
};

}  // namespace brevanto
