#pragma once
// Counts the fans and reads each fan's speeds and manual flag. Never throws:
// every failed read becomes a neutral value, so a fan whose current speed
// cannot be read is still listed (with currentRPMValid false).
#include "BrevantoShared/SensorModels.h"

#include <memory>
#include <vector>

namespace brevanto {

class SMCKernelBridge;

class SMCFanReader {
public:
    static constexpr int kMaxFans = 10;

    explicit SMCFanReader(std::shared_ptr<SMCKernelBridge> bridge);

    // 0 to 10: "FNum" when it reads as a number, else one more than the highest
    // fan whose current-speed key exists.
    int fanCount() const;
    FanStatus status(int index) const;
    // Fans 0 to fanCount() - 1, in index order.
    std::vector<FanStatus> allFans() const;

private:
    std::shared_ptr<SMCKernelBridge> bridge_;
};

}  // namespace brevanto
