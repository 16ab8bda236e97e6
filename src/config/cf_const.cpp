#include "src/config/cf_const.h"

#include <type_traits>

#include "engine/core/kernel.h"
#include "engine/json/json.h"
#include "src/config/data_cfg.h"
#include "src/core/logger.h"

namespace {

#define CF_CONST_COUNT_(name) +1
static_assert(0 CF_CONST_INTS(CF_CONST_COUNT_) == 98);
static_assert(0 CF_CONST_FLOATS(CF_CONST_COUNT_) == 20);
static_assert(0 CF_CONST_TEXTS(CF_CONST_COUNT_) == 24);
static_assert(0 CF_CONST_BOOLS(CF_CONST_COUNT_) == 7);

using engine::json::Json;

void Reset() {
#define CF_CONST_RESET_(name) cf_const::name = {};
    CF_CONST_INTS(CF_CONST_RESET_)
    CF_CONST_FLOATS(CF_CONST_RESET_)
    CF_CONST_TEXTS(CF_CONST_RESET_)
    CF_CONST_BOOLS(CF_CONST_RESET_)
    CF_CONST_INT_LISTS(CF_CONST_RESET_)
    CF_CONST_INT_GRIDS(CF_CONST_RESET_)
}

const bool kResetRegistered = (engine::RegisterReset(Reset), true);

void Skip(const char* name, const Json& value) {
    std::string text = engine::json::Dump(value);
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    Logs::Common()->Error("cf_const.{0}: {1} does not fit the field, skipped", name, text);
}

template <class T>
void ReadField(const Json& object, const char* name, T& field) {
    const Json* value = engine::json::Find(object, name);
    if (!value) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (value->is_null()) {  // no text is the empty text, as in the player records
            field.clear();
            return;
        }
    }
    T read{};
    if (!engine::json::ReadValue(*value, read)) {
        Skip(name, *value);
        return;
    }
    if constexpr (std::is_same_v<T, std::vector<std::vector<int>>>) {
        for (const auto& row : read) {
            if (row.size() != read.front().size()) {
                Skip(name, *value);
                return;
            }
        }
    }
    field = std::move(read);
}

}  // namespace

void cf_const::Init() {
    std::optional<Json> object = DataCfg::LoadJson("cf_const", "");
    if (!object) {
        Logs::Common()->Error("cf_const: no configuration, the constants keep their values");
        return;
    }
    if (!object->is_object()) {
        Logs::Common()->Error("cf_const: the configuration is no JSON object, the constants keep their values");
        return;
    }
#define CF_CONST_READ_(name) ReadField(*object, #name, cf_const::name);
    CF_CONST_INTS(CF_CONST_READ_)
    CF_CONST_FLOATS(CF_CONST_READ_)
    CF_CONST_TEXTS(CF_CONST_READ_)
    CF_CONST_BOOLS(CF_CONST_READ_)
    CF_CONST_INT_LISTS(CF_CONST_READ_)
    CF_CONST_INT_GRIDS(CF_CONST_READ_)
}
