// How the data layer reaches the public fields of a plain type by name (the
// record store's SetValue, DataBufferPool): through the type's JSON object
// form, nlohmann's to_json and from_json, whose members are the fields.
// A type without that form, or whose form is no object (numbers, dates,
// texts), has no public fields.
//
//   void to_json(DataCenter::Json& j, const Slot& s) { j = {{"level", s.level}}; }
//   void from_json(const DataCenter::Json& j, Slot& s) { j.at("level").get_to(s.level); }
//   DataCenter::detail::SetPublicField(slot, "level", 3);   // FieldSet::Set
#pragma once

#include <string>

#include "src/data/db_field.h"

namespace DataCenter::detail {

template <class U>
concept JsonObjectForm = requires(const U& u, Json& j) {
    j = u;
    j.template get<U>();
};

// target read back from its changed form; false (target untouched) when
// the form no longer reads as a U.
template <class U>
bool FromForm(const Json& form, U& target) {
    // The library's mapping error is bad input here (a value of the wrong
    // kind for its field), not a fault.
    try {
        target = form.template get<U>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

enum class FieldSet { Set, NoField, NotFit };

// Assigns value to the public field name of target.
template <class U>
FieldSet SetPublicField(U& target, const std::string& name, const Json& value) {
    if constexpr (JsonObjectForm<U>) {
        Json form = target;
        if (!form.is_object() || !form.contains(name)) return FieldSet::NoField;
        form[name] = value;
        return FromForm(form, target) ? FieldSet::Set : FieldSet::NotFit;
    } else {
        return FieldSet::NoField;
    }
}

}  // namespace DataCenter::detail
