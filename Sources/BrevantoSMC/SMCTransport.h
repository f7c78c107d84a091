#pragma once
// The seam between the key bridge and the kernel: one structured call with the
// 80-byte record. Anything that answers records can stand in for the kernel.
#include "BrevantoShared/SMCParamStruct.h"

namespace brevanto {

class SMCTransport {
public:
    virtual ~SMCTransport() = default;
    // Sends `request` and answers the SMC's record; throws SMCError when the
    // call itself fails. The answer's `result` is the caller's to interpret.
    virtual SMCParamStruct call(const SMCParamStruct& request) = 0;
};

}  // namespace brevanto
