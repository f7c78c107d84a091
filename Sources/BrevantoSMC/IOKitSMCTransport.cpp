/*
 * Opens the AppleSMC user client through an IOKit services object and sends structured calls over
 * it. Construction finds the service, opens a connection on it and releases the service object.
 * Each call copies the request and makes one struct-method call while holding callLock_. The
 * destructor closes the connection. The private constructor keeps the shared backend in owned_ and
 * binds services_ to it.
 */
#include "BrevantoSMC/IOKitSMCTransport.h"

#include "BrevantoSMC/SMCError.h"

namespace brevanto {

IOKitSMCTransport::IOKitSMCTransport() : IOKitSMCTransport(iokit::sharedServices()) {}

IOKitSMCTransport::IOKitSMCTransport(std::shared_ptr<iokit::IOKitServices> backend)
    : owned_(std::move(backend)), services_(*owned_) {
    open();
}

IOKitSMCTransport::IOKitSMCTransport(iokit::IOKitServices& services) : services_(services) { open(); }

void IOKitSMCTransport::open() {
    const iokit::io_service_t service = services_.getMatchingService("AppleSMC");
    if (service == 0) throw SMCError::serviceNotFound();
    iokit::io_connect_t connection = 0;
    const iokit::kern_return_t opened = services_.serviceOpen(service, 0, &connection);
    // The service object is released whether the open worked or not.
    services_.objectRelease(service);
    // The constructor throws before connection_ is set, so no destructor runs and nothing is
    // closed.
    if (opened != iokit::kIOReturnSuccess) throw SMCError::openFailed(opened);
    connection_ = connection;
}

IOKitSMCTransport::~IOKitSMCTransport() { services_.serviceClose(connection_); }

SMCParamStruct IOKitSMCTransport::call(const SMCParamStruct& request) {
    const SMCParamStruct input = request;
    SMCParamStruct answer;
    std::size_t answerSize = sizeof(SMCParamStruct);
    iokit::kern_return_t status;
    {
        std::lock_guard lock(callLock_);
        status = services_.connectCallStructMethod(connection_, iokit::kSMCUserClientSelector, &input,
                                                   sizeof(SMCParamStruct), &answer, &answerSize);
    }
    if (status != iokit::kIOReturnSuccess) throw SMCError::callFailed(status);
    return answer;
}

}  // namespace brevanto
