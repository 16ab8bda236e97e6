/*
 * Parses impression text into a struct, matching JSON members to fields of the same name.
 */
#include "src/service/ad_impression_data.h"

#include "engine/json/json.h"

std::optional<AdImpressionData> AdImpressionData::Parse(std::string_view json) {
    engine::json::Json doc;
    // An object without one known member, such as {}, still passes and yields a struct of
    // defaults.
    if (!engine::json::Parse(json, doc) || !doc.is_object()) return std::nullopt;
    AdImpressionData d;
    engine::json::Read(doc, "AdsType", d.AdsType);
    engine::json::Read(doc, "Mediation", d.Mediation);
    engine::json::Read(doc, "AdUnit", d.AdUnit);
    engine::json::Read(doc, "Value", d.Value);
    engine::json::Read(doc, "Precision", d.Precision);
    engine::json::Read(doc, "Placement", d.Placement);
    engine::json::Read(doc, "CurrencyCode", d.CurrencyCode);
    return d;
}
