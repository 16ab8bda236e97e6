// The configuration text formats: the base of every table and constant
// class, the line filter, the cell kinds, and the two macros that declare a
// class in one place (the declarations are config_tables.h and
// config_consts.h).
//
//   auto table = std::make_shared<ProductDataConfig>();
//   table->ParseConfigure(text);                  // rows by Id, in file order
//   if (auto row = table->GetRowData(7)) place(row->Size);
//
//   auto common = std::make_shared<CommonConst>();
//   common->ParseConfigure(base);                 // "key,value,description" lines
//   common->ParseConfigure(replacement);          // only its keys change
//
// Table text: one row per data line, cells split at ",", no quoting, exactly
// the class's column count. Constant text: "key,value,..." with at least
// three cells; values are assigned after the whole text was read, and only
// for the keys the class declares.
//
// Every problem goes to ConfigBase::ErrorLogger (InstallErrorLogger points
// it at the "Common" logger) and the load goes on with what could be read:
// a line with the wrong cell count ends its table, keeping the rows before
// it; an unreadable cell or list piece keeps its default; a repeated row id
// or key keeps the first. Configuration text is only ever an argument of a
// message, never its pattern.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/text/format.h"
#include "src/assets/asset_ref.h"

// Column and key types of the declarations, named so they fit in a macro
// argument.
using Text = std::string;
using IntList = std::vector<int>;
// Insertion-ordered maps kept in a vector: an empty one allocates nothing,
// and most map cells are short or empty.
template <class V>
using CellMap = tsl::ordered_map<int, V, std::hash<int>, std::equal_to<int>, std::allocator<std::pair<int, V>>,
                                 std::vector<std::pair<int, V>>>;
using IntMap = CellMap<int>;
using FloatMap = CellMap<float>;

namespace Orvel::CSVConfig {

class ConfigBase {
public:
    using ErrorHook = std::function<void(const std::string&)>;

    // Receives every parse error and failed row lookup; empty by default.
    static ErrorHook ErrorLogger;
    // Points ErrorLogger at the "Common" logger (errors). The start-up
    // object calls it first thing.
    static void InstallErrorLogger();

    virtual ~ConfigBase() = default;
    virtual void ParseConfigure(std::string_view text) = 0;

    static void LogError(const std::string& errorInfo);
    template <class A0, class... A>
    static void LogError(std::string_view errorInfo, const A0& first, const A&... rest) {
        if (!ErrorLogger) return;
        LogError(engine::text::Format(errorInfo, first, rest...));
    }
};

// Data lines of a configuration text: carriage returns dropped, lines split
// at "\n", and lines that are empty or start with NUL, "#", "%" or "$"
// skipped.
class ConfigLines {
public:
    explicit ConfigLines(std::string_view text);
    ConfigLines(const ConfigLines&) = delete;
    ConfigLines& operator=(const ConfigLines&) = delete;

    // The next data line and its line number in the file (from 1).
    bool Next(std::string_view& line, int& number);

private:
    std::string stripped_;  // the text without "\r", only when it had one
    std::string_view rest_;
    int number_ = 0;
    bool done_ = false;
};

// Splits at ",", keeping empty cells ("a,,b" gives three, "" gives one).
void SplitCells(std::string_view line, std::vector<std::string_view>& cells);

// Where a cell stands, for messages: the file (tables) or class (constants),
// the line number and the column or key.
struct CellPlace {
    std::string_view file;
    int line = 0;
    std::string_view column;
};

// Table cells. Numbers: an empty cell leaves the field as the row's
// constructor set it. Lists and maps append to what the row holds.
void ReadCell(std::string_view cell, int& out, const CellPlace& at);
void ReadCell(std::string_view cell, float& out, const CellPlace& at);
void ReadCell(std::string_view cell, std::string& out, const CellPlace& at);
void ReadCell(std::string_view cell, AssetRefPtr& out, const CellPlace& at);
void ReadCell(std::string_view cell, IntList& out, const CellPlace& at);
void ReadCell(std::string_view cell, IntMap& out, const CellPlace& at);
void ReadCell(std::string_view cell, FloatMap& out, const CellPlace& at);

// Constant values. Numbers are always parsed (an empty value is an error);
// bools are true exactly for "True" in any letter case; lists and maps are
// cleared first.
void ReadConstValue(std::string_view value, int& out, const CellPlace& at);
void ReadConstValue(std::string_view value, float& out, const CellPlace& at);
void ReadConstValue(std::string_view value, bool& out, const CellPlace& at);
void ReadConstValue(std::string_view value, std::string& out, const CellPlace& at);
void ReadConstValue(std::string_view value, IntList& out, const CellPlace& at);
void ReadConstValue(std::string_view value, IntMap& out, const CellPlace& at);
void ReadConstValue(std::string_view value, FloatMap& out, const CellPlace& at);

// What a declared column or key holds; Custom is a type with its own
// ReadCell (declared next to the type).
enum class CellKind : uint8_t { Int, Float, Bool, Text, Asset, IntList, IntMap, FloatMap, Custom };

template <class T>
constexpr CellKind KindOf() {
    if constexpr (std::is_same_v<T, int>)
        return CellKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return CellKind::Float;
    else if constexpr (std::is_same_v<T, bool>)
        return CellKind::Bool;
    else if constexpr (std::is_same_v<T, Text>)
        return CellKind::Text;
    else if constexpr (std::is_same_v<T, AssetRefPtr>)
        return CellKind::Asset;
    else if constexpr (std::is_same_v<T, IntList>)
        return CellKind::IntList;
    else if constexpr (std::is_same_v<T, IntMap>)
        return CellKind::IntMap;
    else if constexpr (std::is_same_v<T, FloatMap>)
        return CellKind::FloatMap;
    else
        return CellKind::Custom;
}

struct ColumnInfo {
    std::string_view name;
    CellKind kind;
};

namespace detail {
void ReportColumnCount(std::string_view file, int line, size_t cells, int expected);
void ReportRepeatedId(std::string_view file, int line, int id);
void ReportRepeatedId(std::string_view file, int line, const std::string& id);
void ReportMissingRow(std::string_view file, int key);
void ReportMissingRow(std::string_view file, const std::string& key);
}  // namespace detail

// The generated table classes derive from this. Self supplies ConfigName,
// ColCount, KeyOf and FillRow (written by SHELF_CONFIG_TABLE).
template <class Self, class Row, class Key>
class TableConfig : public ConfigBase {
public:
    using RowType = Row;
    using KeyType = Key;
    using RowMap = engine::OrderedMap<Key, std::shared_ptr<const Row>>;

    const RowMap& Rows() const { return _rows; }
    int GetRowCount() const { return static_cast<int>(_rows.size()); }

    // The row under key; a missing one is reported and gives null.
    std::shared_ptr<const Row> GetRowData(const Key& key) const {
        auto it = _rows.find(key);
        if (it != _rows.end()) return it->second;
        detail::ReportMissingRow(Self::ConfigName, key);
        return nullptr;
    }

    void ParseConfigure(std::string_view text) override {
        _rows.clear();
        ConfigLines lines(text);
        std::vector<std::string_view> cells;
        cells.reserve(Self::ColCount);
        std::string_view line;
        int number = 0;
        while (lines.Next(line, number)) {
            SplitCells(line, cells);
            if (cells.size() != static_cast<size_t>(Self::ColCount)) {
                detail::ReportColumnCount(Self::ConfigName, number, cells.size(), Self::ColCount);
                return;
            }
            auto row = std::make_shared<Row>();
            Self::FillRow(*row, cells.data(), number);
            if constexpr (requires(Row & r) { Self::CheckRow(r, 0); }) Self::CheckRow(*row, number);
            const Key& key = Self::KeyOf(*row);
            if (_rows.find(key) != _rows.end()) {
                detail::ReportRepeatedId(Self::ConfigName, number, key);
                continue;
            }
            _rows.emplace(key, std::move(row));
        }
        AfterParse();
    }

protected:
    // Runs PostProcess in the tables that have the hook.
    virtual void AfterParse() {}

private:
    RowMap _rows;
};

// The values of one constant text by key, with their line numbers.
class ConstValues {
public:
    struct Entry {
        std::string_view value;
        int line = 0;
    };
    // False (and nothing stored) for a key already present.
    bool Add(std::string_view key, std::string_view value, int line);
    const Entry* Find(std::string_view key) const;

private:
    std::unordered_map<std::string_view, Entry> entries_;
};

// The generated constant classes derive from this.
class ConstConfig : public ConfigBase {
public:
    void ParseConfigure(std::string_view text) override;

protected:
    // Assigns every declared key that values holds, in declaration order.
    virtual void Assign(const ConstValues& values) = 0;
    virtual std::string_view ClassNameText() const = 0;

    template <class T>
    static void AssignKey(const ConstValues& values, std::string_view key, T& field, std::string_view className) {
        if (const ConstValues::Entry* e = values.Find(key)) ReadConstValue(e->value, field, {className, e->line, key});
    }
};

}  // namespace Orvel::CSVConfig

// ---- declaration macros ----------------------------------------------------
//
// A table: the row class, the file name, the hook (SHELF_CONFIG_POST_PROCESS
// or SHELF_CONFIG_NO_POST_PROCESS, or members of the table's own, such as a
// static CheckRow(RowType&, int line) that the parse runs on every row once
// its cells are read) and a column list macro taking KEY and COL, in file
// order; the first column is the key:
//
//   #define PRODUCT_SET_COLUMNS(KEY, COL) KEY(int, Id) COL(Text, Name) COL(IntList, Products)
//   SHELF_CONFIG_TABLE(ProductSet, "ProductSet", SHELF_CONFIG_NO_POST_PROCESS, PRODUCT_SET_COLUMNS)
//
// gives the plain row struct ProductSet and the table class ProductSetConfig.
//
// A constant class: its name and a key list macro taking K:
//
//   #define PIG_CONST_KEYS(K) K(int, PigAddGold) K(int, PigUnLockLevel)
//   SHELF_CONFIG_CONST(PigConst, PIG_CONST_KEYS)

#define SHELF_CONFIG_FIELD_(type, name) type name{};
#define SHELF_CONFIG_SKIP_(type, name)
#define SHELF_CONFIG_TYPE_(type, name) type
#define SHELF_CONFIG_COUNT_(type, name) +1
#define SHELF_CONFIG_KEY_OF_(type, name) \
    static const type& KeyOf(const RowType& row) { return row.name; }
#define SHELF_CONFIG_READ_(type, name)                                                \
    ::Orvel::CSVConfig::ReadCell(cells[column], row.name, {ConfigName, line, #name}); \
    ++column;
#define SHELF_CONFIG_INFO_(type, name) ::Orvel::CSVConfig::ColumnInfo{#name, ::Orvel::CSVConfig::KindOf<type>()},
#define SHELF_CONFIG_ASSIGN_(type, name) AssignKey(values, #name, name, ClassName);

// PostProcess: virtual, empty here; a derived table class may override it.
#define SHELF_CONFIG_POST_PROCESS \
public:                           \
    virtual void PostProcess() {} \
                                  \
protected:                        \
    void AfterParse() override { PostProcess(); }
#define SHELF_CONFIG_NO_POST_PROCESS

#define SHELF_CONFIG_TABLE(Row, File, HOOK, COLUMNS)                                                                  \
    struct Row {                                                                                                      \
        COLUMNS(SHELF_CONFIG_FIELD_, SHELF_CONFIG_FIELD_)                                                             \
    };                                                                                                                \
    class Row##Config                                                                                                 \
        : public ::Orvel::CSVConfig::TableConfig<Row##Config, Row, COLUMNS(SHELF_CONFIG_TYPE_, SHELF_CONFIG_SKIP_)> { \
    public:                                                                                                           \
        static constexpr const char* ClassName = #Row "Config";                                                       \
        static constexpr const char* ConfigName = File;                                                               \
        static constexpr int ColCount = 0 COLUMNS(SHELF_CONFIG_COUNT_, SHELF_CONFIG_COUNT_);                          \
        static constexpr std::array<::Orvel::CSVConfig::ColumnInfo, ColCount> Columns{                                \
            {COLUMNS(SHELF_CONFIG_INFO_, SHELF_CONFIG_INFO_)}};                                                       \
        COLUMNS(SHELF_CONFIG_KEY_OF_, SHELF_CONFIG_SKIP_)                                                             \
        static void FillRow(RowType& row, const std::string_view* cells, int line) {                                  \
            int column = 0;                                                                                           \
            COLUMNS(SHELF_CONFIG_READ_, SHELF_CONFIG_READ_)                                                           \
        }                                                                                                             \
        HOOK                                                                                                          \
    };

#define SHELF_CONFIG_CONST(Class, KEYS)                                                                         \
    class Class : public ::Orvel::CSVConfig::ConstConfig {                                                      \
    public:                                                                                                     \
        static constexpr const char* ClassName = #Class;                                                        \
        static constexpr int KeyCount = 0 KEYS(SHELF_CONFIG_COUNT_);                                            \
        static constexpr std::array<::Orvel::CSVConfig::ColumnInfo, KeyCount> Keys{{KEYS(SHELF_CONFIG_INFO_)}}; \
        KEYS(SHELF_CONFIG_FIELD_)                                                                               \
                                                                                                                \
    protected:                                                                                                  \
        void Assign(const ::Orvel::CSVConfig::ConstValues& values) override{                                    \
            KEYS(SHELF_CONFIG_ASSIGN_)} std::string_view ClassNameText() const override {                       \
            return ClassName;                                                                                   \
        }                                                                                                       \
    };
