// Random GUIDs as 32 lower-case hexadecimal digits without hyphens (a
// version-4 UUID's digits), from the system's random device. A service
// slot, so tests install a fixed source.
//
//   std::string id = engine::Service<engine::GuidSource>::Get().NewGuid();
//   engine::Service<engine::GuidSource>::Install(std::make_shared<engine::FixedGuidSource>("00ff..."));
#pragma once

#include <memory>
#include <string>

namespace engine {

class RandomGuidSource;

class GuidSource {
public:
    using DefaultService = RandomGuidSource;  // the real source, not a stand-in
    static constexpr bool kQuietDefault = true;
    virtual ~GuidSource() = default;
    virtual std::string NewGuid() = 0;
};

class RandomGuidSource final : public GuidSource {
public:
    std::string NewGuid() override;
};

// Always the same text.
class FixedGuidSource final : public GuidSource {
public:
    explicit FixedGuidSource(std::string guid) : guid_(std::move(guid)) {}
    std::string NewGuid() override { return guid_; }

private:
    std::string guid_;
};

}  // namespace engine
