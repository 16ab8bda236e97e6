// Configuration text from the asset bundles: the asset "config/tables/Gift"
// is the text asset "Gift" of the bundle "config/tables". The loader keeps
// its bundles for the whole run, so the references taken here are kept.
//
//   ConfigSource::SetCurrent(std::make_shared<BundleConfigSource>());
#pragma once

#include "src/config/config_source.h"

namespace Orvel::CSVConfig {

class BundleConfigSource final : public ConfigSource {
public:
    std::optional<std::string> Text(const std::string& path) override;
    // Quiet: a bundle or asset that is not there is no error here.
    bool Exists(const std::string& path) override;
    engine::Routine LoadText(std::string path, TextResult out) override;
};

}  // namespace Orvel::CSVConfig
