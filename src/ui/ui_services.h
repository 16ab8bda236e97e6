// What the UI uses of the modules above it, as engine service slots the
// owners install at start-up (src/app/services.cpp):
//
//   engine::Service<ILanguageSource>::Install(std::make_shared<SegmentLanguageSource>());
//   auto text = engine::Service<ILanguageSource>::Get().LoadText("config/language/English");
//
// - ILanguageSource: the text of a language file ("config/language/...").
//   The configuration layer's reader applies the user segment's replacement
//   files; the default reads the asset bundles directly.
// - IGlobalFlags: the common facade's switches the UI reads.
// - IPurchaseService: whether the store's purchase service is ready (the
//   purchase-loading form of the waiting dialog).
// - IPropCounts: the bag's count of a prop (the prop counters).
#pragma once

#include <optional>
#include <string>

#include "engine/core/service.h"
#include "src/core/prop_id.h"

class BundleLanguageSource;

class ILanguageSource {
public:
    using DefaultService = BundleLanguageSource;
    virtual ~ILanguageSource() = default;
    // The text at a configuration path, or nothing when there is none.
    virtual std::optional<std::string> LoadText(const std::string& path) = 0;
};

// "config/language/English" is the text asset "English" of the bundle
// "config/language".
class BundleLanguageSource final : public ILanguageSource {
public:
    std::optional<std::string> LoadText(const std::string& path) override;
};

class IGlobalFlags {
public:
    // Chinese texts stay off: nothing in the game switches them on.
    static constexpr bool kQuietDefault = true;
    virtual ~IGlobalFlags() = default;
    virtual bool CanUseChinese() const { return false; }
};

class IPurchaseService {
public:
    virtual ~IPurchaseService() = default;
    // True once the platform store has been initialised.
    virtual bool IsInitialized() const { return false; }
};

class IPropCounts {
public:
    virtual ~IPropCounts() = default;
    virtual int GetProp(PropID /*id*/) const { return 0; }
};
