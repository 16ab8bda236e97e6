// One ad impression as the ads bridge reports it: the JSON text of the
// Android layer's impression callback, read by member name.
//
//   if (auto data = AdImpressionData::Parse(text)) LogEvent::I().Ads_Suc(&*data);
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct AdImpressionData {
    std::string AdsType;       // ad format
    std::string Mediation;     // the network that served the ad
    std::string AdUnit;        // ad unit name
    float Value = 0;           // revenue in millionths of the currency unit
    std::string Precision;     // precision class of the value
    std::string Placement;     // placement name
    std::string CurrencyCode;  // currency of the value

    // Members missing, or of another kind, keep their defaults; none when
    // the text is no JSON object.
    static std::optional<AdImpressionData> Parse(std::string_view json);
};
