// Dictionaries that data files can store: kept as two parallel arrays of
// keys and values, and rebuilt into an insertion-ordered map after loading.
//
//   AudioInfoDictionary<AudioInfo> clips;            // the audio code's own AudioInfo
//   clips.keys = {"click"}; clips.values = {info};   // as read from data
//   clips.OnAfterDeserialize();                       // clips.at("click")
//
// A reader fills keys and values and calls OnAfterDeserialize; a writer
// calls OnBeforeSerialize and stores the two arrays. Pairs past the shorter
// array are dropped; a repeated key keeps its first place and its last
// value.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ordered_map.h"

template <class TKey, class TValue>
class SerializableDictionary : public engine::OrderedMap<TKey, TValue> {
public:
    using Map = engine::OrderedMap<TKey, TValue>;
    using Map::Map;

    std::vector<TKey> keys;
    std::vector<TValue> values;

    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (auto it = this->begin(); it != this->end(); ++it) {
            keys.push_back(it->first);
            values.push_back(it->second);
        }
    }

    void OnAfterDeserialize() {
        this->clear();
        size_t n = std::min(keys.size(), values.size());
        for (size_t i = 0; i < n; ++i) this->insert_or_assign(keys[i], values[i]);
    }
};

// The audio clip table: clip name -> the audio code's AudioInfo.
template <class TAudioInfo>
using AudioInfoDictionary = SerializableDictionary<std::string, TAudioInfo>;
