// How a player record is declared. Each record has one ordered field table,
// an X-macro with one line per persisted field:
//
//   #define DC_FIELDS_IBattlePass(X)
//       X(int32_t, unlockLevel, UnlockLevel, -1, Save, Remote, Plain)
//       X(::DataCenter::DictIntInt, gottenIds, GottenIds, {}, Save, Remote, Dict)
//       X(int64_t, openTime, OpenTime, 0, Save, Remote, Stamp)
//   (each line ending in a backslash)
//
//   columns: C++ type (no commas: use the aliases of db_field.h), member,
//   property, default, store type, put type, shape. The member name is the
//   stored and JSON name (a trailing '_' is dropped from it, for the one
//   member that would clash with its property). Store and put are the
//   DBStoreType / DBPutType members; NoAttribute in both columns declares a
//   field without a policy attribute (Save / Remote).
//   Shapes: Plain (a property), Dict (a property and the keyed setter
//   Set<Property>(key, value) that saves the dotted key "member.key"), Stamp
//   (a property and the keyed setter Set<Property>(text key, JSON value) of
//   64-bit and date-time fields), List (no property: a public DBList view
//   named after the property).
//
//   class BattlePass;
//   class IBattlePass {
//       DC_RECORD_DECLARE(IBattlePass, BattlePass, DC_FIELDS_IBattlePass)
//   };
//   class BattlePass : public IBattlePass {};
//   // in the .cpp, where AssembleDB<BattlePass> is complete:
//   DC_RECORD_DEFINE(IBattlePass, DC_FIELDS_IBattlePass)
//
// A property is read with Prop() and written with Prop(value): the write
// assigns and saves through the record's store at once, except for a field
// of store type None, whose write only assigns. InitData() assigns every
// default and saves nothing. A record without a store (made outside the
// registry) saves nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "src/data/db_field.h"
#include "src/data/db_list.h"
#include "src/data/db_value.h"

namespace DataCenter {

template <class T>
class AssembleDB;

namespace detail {
// Small values by value, the rest by reference.
template <class T>
using Get = std::conditional_t<std::is_scalar_v<T>, T, const T&>;
}  // namespace detail

}  // namespace DataCenter

#define DC_POLICY_None(put)                                                                                            \
    ::DataCenter::DBValueAttribute(::DataCenter::DBStoreType::None, ::DataCenter::DBPutType::put).Type
#define DC_POLICY_Save(put)                                                                                            \
    ::DataCenter::DBValueAttribute(::DataCenter::DBStoreType::Save, ::DataCenter::DBPutType::put).Type
#define DC_POLICY_Permanent(put)                                                                                       \
    ::DataCenter::DBValueAttribute(::DataCenter::DBStoreType::Permanent, ::DataCenter::DBPutType::put).Type
#define DC_POLICY_NoAttribute(put) ::DataCenter::DBValueType{}

#define DC_RECORD_DECLARE(Base, Derived, FIELDS)                                                                       \
public:                                                                                                                \
    using DCRecordBase = Base;                                                                                         \
    ::DataCenter::AssembleDB<Derived>* Ass = nullptr;                                                                  \
    Base();                                                                                                            \
    virtual ~Base() = default;                                                                                         \
    Base(const Base&) = delete;                                                                                        \
    Base& operator=(const Base&) = delete;                                                                             \
    void InitData();                                                                                                   \
    static std::span<const ::DataCenter::FieldInfo<Base>> FieldList();                                                 \
    ::DataCenter::Json ToJson() const;                                                                                 \
    void FromJson(const ::DataCenter::Json& j);                                                                        \
    FIELDS(DC_RECORD_PROPERTY_)                                                                                        \
                                                                                                                       \
protected:                                                                                                             \
    void SaveField(const std::string& key, const ::DataCenter::Json& value) const;                                     \
    FIELDS(DC_RECORD_MEMBER_)                                                                                          \
                                                                                                                       \
public:

#define DC_RECORD_MEMBER_(type, member, Prop, def, store, put, shape)                                                  \
    type member{};                                                                                                     \
    static constexpr ::DataCenter::DBValueType kPolicy_##member = DC_POLICY_##store(put);                              \
    static constexpr std::string_view kName_##member = ::DataCenter::detail::StoredName(#member);

#define DC_RECORD_PROPERTY_(type, member, Prop, def, store, put, shape) DC_RECORD_PROPERTY_##shape(type, member, Prop)

#define DC_RECORD_PROPERTY_Plain(type, member, Prop)                                                                   \
    virtual ::DataCenter::detail::Get<type> Prop() const { return member; }                                            \
    virtual void Prop(type value) {                                                                                    \
        member = std::move(value);                                                                                     \
        if constexpr (kPolicy_##member.kStore != ::DataCenter::DBStoreType::None) {                                    \
            SaveField(std::string(kName_##member), ::DataCenter::JsonCodec<type>::ToJson(member));                     \
        }                                                                                                              \
    }

#define DC_RECORD_PROPERTY_Dict(type, member, Prop)                                                                    \
    DC_RECORD_PROPERTY_Plain(type, member, Prop)                                                                       \
    virtual void Set##Prop(type::key_type key, type::mapped_type value) {                                              \
        std::string dotted = std::string(kName_##member) + "." + ::DataCenter::detail::KeyText(key);                   \
        member.insert_or_assign(std::move(key), value);                                                                \
        SaveField(dotted, ::DataCenter::JsonCodec<type::mapped_type>::ToJson(value));                                  \
    }

// The value goes to the upload as given; the field itself does not change.
#define DC_RECORD_PROPERTY_Stamp(type, member, Prop)                                                                   \
    DC_RECORD_PROPERTY_Plain(type, member, Prop)                                                                       \
    virtual void Set##Prop(const std::string& key, const ::DataCenter::Json& value) {                                  \
        SaveField(std::string(kName_##member) + "." + key, value);                                                     \
    }

#define DC_RECORD_PROPERTY_List(type, member, Prop) ::DataCenter::DBList<type::value_type> Prop;

#define DC_RECORD_DEFINE(Base, FIELDS)                                                                                 \
    Base::Base() {                                                                                                     \
        FIELDS(DC_RECORD_BIND_LIST_)                                                                                   \
        InitData();                                                                                                    \
    }                                                                                                                  \
    void Base::InitData() { FIELDS(DC_RECORD_INIT_) }                                                                  \
    std::span<const ::DataCenter::FieldInfo<Base>> Base::FieldList() {                                                 \
        static const ::DataCenter::FieldInfo<Base> kFields[] = {FIELDS(DC_RECORD_INFO_)};                              \
        return kFields;                                                                                                \
    }                                                                                                                  \
    ::DataCenter::Json Base::ToJson() const { return ::DataCenter::detail::RecordToJson(*this, FieldList()); }         \
    void Base::FromJson(const ::DataCenter::Json& j) { ::DataCenter::detail::RecordFromJson(*this, FieldList(), j); }  \
    void Base::SaveField(const std::string& key, const ::DataCenter::Json& value) const {                              \
        if (Ass) Ass->Save(key, value);                                                                                \
    }

#define DC_RECORD_INIT_(type, member, Prop, def, store, put, shape) member = def;

#define DC_RECORD_INFO_(type, member, Prop, def, store, put, shape)                                                    \
    ::DataCenter::MakeFieldInfo<DCRecordBase, type, &DCRecordBase::member>(kName_##member, kPolicy_##member),

#define DC_RECORD_BIND_LIST_(type, member, Prop, def, store, put, shape) DC_RECORD_BIND_LIST_##shape(type, member, Prop)
#define DC_RECORD_BIND_LIST_Plain(type, member, Prop)
#define DC_RECORD_BIND_LIST_Dict(type, member, Prop)
#define DC_RECORD_BIND_LIST_Stamp(type, member, Prop)
#define DC_RECORD_BIND_LIST_List(type, member, Prop)                                                                   \
    Prop.Init([this]() -> type& { return member; }, [this](type value) { member = std::move(value); },                 \
              [this]() { SaveField(std::string(kName_##member), ::DataCenter::JsonCodec<type>::ToJson(member)); });
