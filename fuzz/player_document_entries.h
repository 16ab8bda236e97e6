// The entry function of the player-document fuzz target: the service's
// reply envelope, a stored upload queue and the dotted change keys, all
// read from one outside text. fuzz/player_document_fuzz.cpp calls it;
// tests/data replays the checked-in corpus fuzz/corpus/player_document/.
//
//   bool ok = fuzzentry::PlayerDocumentText(data, size);   // false: a property broke
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/data/data_info.h"

namespace fuzzentry {

// An accepted envelope or queue writes back to a text that reads the same;
// changes laid over a document in any order leave an object.
inline bool PlayerDocumentText(const uint8_t* data, size_t size) {
    using DataCenter::DataInfo;
    using DataCenter::Json;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Json j;
    if (engine::json::Parse(text, j)) {
        DataInfo info;
        if (DataInfo::FromJson(j, info)) {
            DataInfo again;
            if (!DataInfo::FromJson(info.ToJson(), again)) return false;
            if (again.code != info.code || again.msg != info.msg || again.data != info.data) return false;

            // The members of data as a batch of changes, laid over a document.
            Json changes = Json::object();
            Json document = Json::object();
            for (auto it = info.data.begin(); it != info.data.end(); ++it) {
                DataCenter::PutChange(changes, it.key(), it.value());
                engine::json::SetPath(document, it.key(), it.value());
            }
            if (changes.size() != info.data.size() || !document.is_object()) return false;
            for (auto it = changes.begin(); it != changes.end(); ++it) engine::json::SetPath(document, it.key(), it.value());
            if (!document.is_object()) return false;
        }
    }

    DataCenter::DataQueue queue;
    if (DataCenter::ReadQueue(text, queue)) {
        const std::string written = DataCenter::WriteQueue(queue);
        DataCenter::DataQueue again;
        if (!DataCenter::ReadQueue(written, again) || DataCenter::WriteQueue(again) != written) return false;
        if (again.size() != queue.size()) return false;
    }
    DataCenter::LogText(std::string(text));
    return true;
}

}  // namespace fuzzentry
