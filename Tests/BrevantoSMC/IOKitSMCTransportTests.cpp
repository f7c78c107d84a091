/*
 * These tests cover how IOKitSMCTransport opens, owns and calls the SMC connection, using a
 * FakeSMC that counts opened, closed and released handles and records each request. Open failures
 * are thrown as SMCError values. A refusal that the SMC puts in the result field comes back as an
 * ordinary record, while a failed kernel call is thrown. The last test installs a shared fake as
 * the process-wide backend for the default constructor. It removes it again afterwards, so the
 * tests that run later see no installed backend.
 */
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCError.h"
#include "Support/FakeSMC.h"

#include <gtest/gtest.h>

#include <memory>

namespace brevanto {
namespace {

using test::FakeSMC;

// This helper expects the constructor to throw and hands back the SMCError it threw, so callers
// can compare it.
SMCError openError(FakeSMC& fake) {
    try {
        IOKitSMCTransport transport(fake);
    } catch (const SMCError& e) {
        return e;
    }
    // ADD_FAILURE marks the test failed but lets it keep running, so the helper still returns a
    // value to the caller's comparison.
    ADD_FAILURE() << "the open succeeded";
    return SMCError::serviceNotFound();
}

TEST(IOKitSMCTransportTest, MissingServiceIsServiceNotFound) {
    FakeSMC fake;
    fake.setServicePresent(false);
    EXPECT_EQ(openError(fake), SMCError::serviceNotFound());
    // When no service is found, no connection is ever opened.
    EXPECT_EQ(fake.openConnections(), 0);
}

TEST(IOKitSMCTransportTest, RefusedOpenReportsKernelCodeAndReleasesService) {
    FakeSMC fake;
    fake.setOpenReturn(iokit::kIOReturnExclusiveAccess);
    const SMCError e = openError(fake);
    EXPECT_EQ(e, SMCError::openFailed(iokit::kIOReturnExclusiveAccess));
    // The description prints the kernel return code as a signed decimal.
    EXPECT_EQ(e.description(), "openFailed(-536870203)");
    // Even when the open is refused, the service handle is released once, and no connection is
    // left open.
    EXPECT_EQ(fake.releasedServices(), 1);
    EXPECT_EQ(fake.openConnections(), 0);
}

TEST(IOKitSMCTransportTest, OwnsConnectionUntilDestroyed) {
    FakeSMC fake;
    {
        IOKitSMCTransport transport(fake);
        // The service handle is already released while the transport is alive. Only the connection
        // stays open, and the destructor closes it exactly once.
        EXPECT_EQ(fake.releasedServices(), 1);
        EXPECT_EQ(fake.openConnections(), 1);
        EXPECT_NE(transport.connection(), 0u);
    }
    EXPECT_EQ(fake.openConnections(), 0);
    EXPECT_EQ(fake.closedConnections(), 1);
}

TEST(IOKitSMCTransportTest, CallPassesRecordsAndReportsFailedCalls) {
    FakeSMC fake;
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    IOKitSMCTransport transport(fake);

    SMCParamStruct request;
    request.key = FakeSMC::code("TC0P");
    request.setCommand(SMCCommand::readKeyInfo);
    const SMCParamStruct answer = transport.call(request);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.keyInfo.dataSize, 2u);
    ASSERT_EQ(fake.requests().size(), 1u);
    // The request reaches the fake byte for byte as it was sent.
    EXPECT_EQ(fake.requests()[0], request);

    // A refusal by the SMC is no transport failure: the record comes back as is.
    request.key = FakeSMC::code("TXXX");
    EXPECT_EQ(transport.call(request).result, kSMCResultKeyNotFound);

    // A call fault makes the kernel call itself fail. The transport then throws callFailed with
    // that kernel code, instead of returning a record.
    fake.setFault("TC0P", FakeSMC::Fault::call(iokit::kIOReturnNotPrivileged));
    request.key = FakeSMC::code("TC0P");
    try {
        transport.call(request);
        ADD_FAILURE() << "no error";
    } catch (const SMCError& e) {
        EXPECT_EQ(e, SMCError::callFailed(iokit::kIOReturnNotPrivileged));
    }
}

TEST(IOKitSMCTransportTest, DefaultOpenUsesTheInstalledBackend) {
    auto fake = std::make_shared<FakeSMC>();
    iokit::installServices(fake);
    {
        IOKitSMCTransport transport;
        EXPECT_EQ(fake->openConnections(), 1);
    }
    EXPECT_EQ(fake->closedConnections(), 1);
    // Once the backend is removed, the default constructor finds no service and throws
    // serviceNotFound.
    iokit::installServices(nullptr);
    try {
        IOKitSMCTransport transport;
        ADD_FAILURE() << "opened without an SMC";
    } catch (const SMCError& e) {
        EXPECT_EQ(e, SMCError::serviceNotFound());
    }
}

}  // namespace
}  // namespace brevanto
