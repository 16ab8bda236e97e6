// engine::Failure: what game code throws when its rules say an operation
// fails and the failure must reach the frame loop. Only the kernel catches
// (per hook, per routine step, per delivered callback) and logs it.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
