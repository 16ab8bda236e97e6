#include "src/config/config_base.h"

#include "engine/core/kernel.h"
#include "engine/text/number.h"
#include "src/core/logger.h"

namespace Orvel::CSVConfig {

ConfigBase::ErrorHook ConfigBase::ErrorLogger;

namespace {

// The hook is process state: tests start without one.
const bool kResetRegistered = [] {
    engine::RegisterReset([] { ConfigBase::ErrorLogger = nullptr; });
    return true;
}();

const char* KindName(CellKind kind) {
    switch (kind) {
        case CellKind::Int:
            return "int";
        case CellKind::Float:
            return "float";
        default:
            return "value";
    }
}

void ReportBad(CellKind kind, std::string_view text, const CellPlace& at) {
    ConfigBase::LogError("{0} line {1}: bad {2} \"{3}\" in {4}", at.file, at.line, KindName(kind), text, at.column);
}

bool ParseInt(std::string_view text, int& out, const CellPlace& at) {
    // Plain short numbers, the usual cell, without the general parser.
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() > i && text.size() - i <= 9) {
        int value = 0;
        size_t k = i;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) value = value * 10 + (text[k] - '0');
        if (k == text.size()) {
            out = i ? -value : value;
            return true;
        }
    }
    int32_t v = 0;
    if (!engine::text::TryParseInt(text, v)) {
        ReportBad(CellKind::Int, text, at);
        return false;
    }
    out = v;
    return true;
}

bool ParseFloat(std::string_view text, float& out, const CellPlace& at) {
    float v = 0;
    if (!engine::text::TryParseFloat(text, v)) {
        ReportBad(CellKind::Float, text, at);
        return false;
    }
    out = v;
    return true;
}

// Pieces split at "|", empty ones skipped.
template <class F>
void ForEachPiece(std::string_view text, F&& f) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '|') {
            if (i > start) f(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

void FillList(std::string_view text, IntList& out, const CellPlace& at) {
    ForEachPiece(text, [&](std::string_view piece) {
        int v = 0;
        if (ParseInt(piece, v, at)) out.push_back(v);
    });
}

// "key:value" pieces; a piece that does not split into exactly two parts is
// ignored, a repeated key keeps its first value.
template <class V>
void FillMap(std::string_view text, CellMap<V>& out, const CellPlace& at) {
    ForEachPiece(text, [&](std::string_view piece) {
        size_t colon = std::string_view::npos;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != ':') continue;
            if (colon != std::string_view::npos) return;  // three parts or more
            colon = i;
        }
        if (colon == std::string_view::npos) return;
        int key = 0;
        V value{};
        if (!ParseInt(piece.substr(0, colon), key, at)) return;
        bool ok;
        if constexpr (std::is_same_v<V, int>) {
            ok = ParseInt(piece.substr(colon + 1), value, at);
        } else {
            ok = ParseFloat(piece.substr(colon + 1), value, at);
        }
        if (!ok) return;
        if (out.find(key) != out.end()) {
            ConfigBase::LogError("{0} line {1}: repeated key {2} in {3}, the first entry is kept", at.file, at.line,
                                 key, at.column);
            return;
        }
        out.emplace(key, value);
    });
}

bool EqualsTrueIgnoreCase(std::string_view text) {
    static constexpr std::string_view kTrue = "true";
    if (text.size() != kTrue.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

}  // namespace

void ConfigBase::InstallErrorLogger() {
    ErrorLogger = [](const std::string& errorInfo) { Logs::Common()->Error("{0}", errorInfo); };
}

void ConfigBase::LogError(const std::string& errorInfo) {
    if (ErrorLogger) ErrorLogger(errorInfo);
}

// ---- lines and cells -------------------------------------------------------

ConfigLines::ConfigLines(std::string_view text) {
    size_t cr = text.find('\r');
    if (cr != std::string_view::npos) {
        stripped_.reserve(text.size());
        size_t start = 0;
        while (cr != std::string_view::npos) {
            stripped_.append(text.data() + start, cr - start);
            start = cr + 1;
            cr = text.find('\r', start);
        }
        stripped_.append(text.data() + start, text.size() - start);
        rest_ = stripped_;
    } else {
        rest_ = text;
    }
}

bool ConfigLines::Next(std::string_view& line, int& number) {
    while (!done_) {
        size_t end = rest_.find('\n');
        std::string_view current;
        if (end == std::string_view::npos) {
            current = rest_;
            done_ = true;
        } else {
            current = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        ++number_;
        if (current.empty()) continue;
        char first = current.front();
        if (first == '\0' || first == '#' || first == '%' || first == '$') continue;
        line = current;
        number = number_;
        return true;
    }
    return false;
}

void SplitCells(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ',') {
            cells.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    cells.push_back(line.substr(start));
}

// ---- table cells -----------------------------------------------------------

void ReadCell(std::string_view cell, int& out, const CellPlace& at) {
    if (!cell.empty()) ParseInt(cell, out, at);
}

void ReadCell(std::string_view cell, float& out, const CellPlace& at) {
    if (!cell.empty()) ParseFloat(cell, out, at);
}

void ReadCell(std::string_view cell, std::string& out, const CellPlace&) { out.assign(cell); }

void ReadCell(std::string_view cell, AssetRefPtr& out, const CellPlace&) { out = AssetRef::Parse(cell); }

void ReadCell(std::string_view cell, IntList& out, const CellPlace& at) { FillList(cell, out, at); }

void ReadCell(std::string_view cell, IntMap& out, const CellPlace& at) { FillMap(cell, out, at); }

void ReadCell(std::string_view cell, FloatMap& out, const CellPlace& at) { FillMap(cell, out, at); }

// ---- constant values -------------------------------------------------------

void ReadConstValue(std::string_view value, int& out, const CellPlace& at) { ParseInt(value, out, at); }

void ReadConstValue(std::string_view value, float& out, const CellPlace& at) { ParseFloat(value, out, at); }

void ReadConstValue(std::string_view value, bool& out, const CellPlace&) { out = EqualsTrueIgnoreCase(value); }

void ReadConstValue(std::string_view value, std::string& out, const CellPlace&) { out.assign(value); }

void ReadConstValue(std::string_view value, IntList& out, const CellPlace& at) {
    out.clear();
    FillList(value, out, at);
}

void ReadConstValue(std::string_view value, IntMap& out, const CellPlace& at) {
    out.clear();
    FillMap(value, out, at);
}

void ReadConstValue(std::string_view value, FloatMap& out, const CellPlace& at) {
    out.clear();
    FillMap(value, out, at);
}

// ---- reports ---------------------------------------------------------------

namespace detail {

void ReportColumnCount(std::string_view file, int line, size_t cells, int expected) {
    ConfigBase::LogError("{0}列数与原配置不符 (line {1}: {2} cells, {3} expected)", file, line, cells, expected);
}

void ReportRepeatedId(std::string_view file, int line, int id) {
    ConfigBase::LogError("{0} line {1}: repeated id {2}, the first row is kept", file, line, id);
}

void ReportRepeatedId(std::string_view file, int line, const std::string& id) {
    ConfigBase::LogError("{0} line {1}: repeated id {2}, the first row is kept", file, line, id);
}

void ReportMissingRow(std::string_view file, int key) {
    ConfigBase::LogError("Can't get row data by key:{0} Config:{1}", key, file);
}

void ReportMissingRow(std::string_view file, const std::string& key) {
    ConfigBase::LogError("Can't get row data by key:{0} Config:{1}", key, file);
}

}  // namespace detail

// ---- constants -------------------------------------------------------------

bool ConstValues::Add(std::string_view key, std::string_view value, int line) {
    return entries_.emplace(key, Entry{value, line}).second;
}

const ConstValues::Entry* ConstValues::Find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void ConstConfig::ParseConfigure(std::string_view text) {
    ConfigLines lines(text);
    ConstValues values;
    std::vector<std::string_view> cells;
    std::string_view line;
    int number = 0;
    while (lines.Next(line, number)) {
        SplitCells(line, cells);
        if (cells.size() < 3) {
            LogError("CommonConst列数不符 ({0} line {1}: {2} cells, at least 3 expected)", ClassNameText(), number,
                     cells.size());
            return;
        }
        if (!values.Add(cells[0], cells[1], number)) {
            LogError("{0} line {1}: repeated key {2}, the first value is kept", ClassNameText(), number, cells[0]);
        }
    }
    Assign(values);
}

}  // namespace Orvel::CSVConfig
