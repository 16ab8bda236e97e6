// DataInfo {code, msg, data}: one upload batch of a record (code 0, msg
// absent, data = change key -> value) and, read the other way, the document
// service's reply envelope (code 1 is success). Its JSON form has exactly
// the members "code", "msg" and "data"; a queue is stored as an array of them.
//
//   DataInfo batch;
//   PutChange(batch.data, "keyCount", 3);
//   std::string text = WriteQueue({std::make_shared<DataInfo>(batch)});
//   // [{"code":0,"msg":null,"data":{"keyCount":3}}]
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

namespace DataCenter {

using Json = engine::json::OrderedJson;

class DataInfo {
public:
    int32_t code = 0;
    std::optional<std::string> msg;  // absent: null
    Json data = Json::object();

    Json ToJson() const;
    // False (out untouched) unless j is an object with an integer code, a
    // text or null msg, and an object (or null, read as empty) data.
    static bool FromJson(const Json& j, DataInfo& out);
};

using DataQueue = std::vector<std::shared_ptr<DataInfo>>;

std::string WriteQueue(const DataQueue& queue);
// False (out untouched) when text is not an array of batches.
bool ReadQueue(std::string_view text, DataQueue& out);

// changes[key] = value. A later change replaces an earlier one in place,
// unless a change after it lies on the same path ("gottenIds" and
// "gottenIds.5"): then it moves to the end, so that applying the changes in
// order gives the newest value.
void PutChange(Json& changes, const std::string& key, const Json& value);

// text for a log line: unchanged, unless it is JSON with a member whose
// name marks a secret, whose value is then replaced.
std::string LogText(const std::string& text);

}  // namespace DataCenter
