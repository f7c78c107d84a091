#pragma once
// The one error type of the simulated Mac: a bad machine profile, a bad
// scenario, or a control call that names something the machine does not have.
// The message says which file or call and what is wrong with it.
#include <stdexcept>
#include <string>

namespace brevanto::sim {

class SimulationError : public std::runtime_error {
public:
    explicit SimulationError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brevanto::sim
