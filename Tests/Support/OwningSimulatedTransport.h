#pragma once
// An SMC transport over a simulated Mac's IOKit that keeps the machine alive
// for as long as a bridge holds it: a task still waiting when a test or
// benchmark ends may hold the bridge longer than the caller's own references.
// Header-only, so the benchmarks can use it too.
#include <memory>
#include <utility>

#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCTransport.h"
#include "Simulated/SimulatedIOKit.h"

namespace brevanto::test {

class OwningSimulatedTransport final : public SMCTransport {
public:
    explicit OwningSimulatedTransport(std::shared_ptr<sim::SimulatedIOKit> io)
        : io_(std::move(io)), transport_(*io_) {}
    SMCParamStruct call(const SMCParamStruct& request) override { return transport_.call(request); }

private:
    std::shared_ptr<sim::SimulatedIOKit> io_;
    IOKitSMCTransport transport_;
};

}  // namespace brevanto::test
