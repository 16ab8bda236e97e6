// Storage policy of a player-record field: whether the device keeps it and
// whether it travels with the player document on the game service.
//
//   DBValueAttribute(DBStoreType::Permanent, DBPutType::Local).Type
//   DBValueType{}            // a field without an attribute: Save / Remote
//
// The records declare one policy per field in their field tables
// (src/data/db_record.h); the per-record store reads it once.
#pragma once

#include <cstdint>

namespace DataCenter {

enum class DBStoreType : int32_t {
    None = 0,       // never kept on the device
    Save = 1,       // kept; removed by a local delete
    Permanent = 2,  // kept; survives a local delete
};

enum class DBPutType : int32_t {
    Local = 0,   // device only
    Remote = 1,  // uploaded, and taken from the server copy
};

struct DBValueType {
    DBStoreType kStore = DBStoreType::Save;
    DBPutType kPut = DBPutType::Remote;
};

struct DBValueAttribute {
    DBValueType Type;

    constexpr DBValueAttribute(DBStoreType kStore, DBPutType kPut) {
        Type.kStore = kStore;
        Type.kPut = kPut;
    }
};

}  // namespace DataCenter
