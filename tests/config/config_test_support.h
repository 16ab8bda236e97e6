// Helpers of the configuration tests: catching the format errors and the
// "Common" log, a source that records what was read, sample texts built
// from the declarations, and running a routine to its end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "src/config/config_base.h"
#include "src/config/config_source.h"
#include "src/core/logger.h"
#include "tests/support/world.h"

namespace configtest {

// Every message that reaches ConfigBase::ErrorLogger while it lives.
class ErrorCapture {
public:
    ErrorCapture() {
        Orvel::CSVConfig::ConfigBase::ErrorLogger = [this](const std::string& m) { messages.push_back(m); };
    }
    ~ErrorCapture() { Orvel::CSVConfig::ConfigBase::ErrorLogger = nullptr; }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<std::string> messages;
};

// Lines of the game's loggers ("Common" among them) while it is registered.
class LogCapture : public Orvel::Logger::ILogAppender {
public:
    void Append(Orvel::Logger::LogLevel, const std::string& message, const std::string&) override {
        lines.push_back(message);
    }
    bool Has(const std::string& part) const {
        for (const auto& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static std::shared_ptr<LogCapture> Install() {
        auto capture = std::make_shared<LogCapture>();
        Orvel::Logger::LogManager::RegisterAppender(capture);
        return capture;
    }
    std::vector<std::string> lines;
};

// An in-memory source that records the paths read, in order.
class RecordingSource : public Orvel::CSVConfig::ConfigSource {
public:
    void Set(const std::string& path, std::string text) { texts.Set(path, std::move(text)); }
    void Remove(const std::string& path) { texts.Remove(path); }
    std::optional<std::string> Text(const std::string& path) override {
        reads.push_back(path);
        return texts.Text(path);
    }
    bool Exists(const std::string& path) override { return texts.Exists(path); }

    Orvel::CSVConfig::MemoryConfigSource texts;
    std::vector<std::string> reads;
};

// A cell of each kind that reads back without an error.
inline std::string SampleCell(Orvel::CSVConfig::CellKind kind, int row) {
    using Orvel::CSVConfig::CellKind;
    switch (kind) {
        case CellKind::Int:
            return std::to_string(row);
        case CellKind::Float:
            return "0.5";
        case CellKind::Bool:
            return "True";
        case CellKind::Text:
            return "t" + std::to_string(row);
        case CellKind::Asset:
            return "res/b/a" + std::to_string(row);
        case CellKind::IntList:
            return "1|2";
        case CellKind::IntMap:
            return "1:2|3:4";
        case CellKind::FloatMap:
            return "1:0.5";
        case CellKind::Custom:
            return "default";
    }
    return "";
}

// A header comment and rows with ids 1..rows (the key column holds the row
// number, also for a text key).
template <class Table>
std::string SampleTable(int rows) {
    std::string text = "#" + std::string(Table::ConfigName) + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (size_t c = 0; c < Table::Columns.size(); ++c) {
            if (c) text += ",";
            text += c == 0 ? std::to_string(r) : SampleCell(Table::Columns[c].kind, r);
        }
        text += "\n";
    }
    return text;
}

// Every key of the class with a sample value and a description.
template <class Const>
std::string SampleConst() {
    std::string text;
    for (const auto& key : Const::Keys) text += std::string(key.name) + "," + SampleCell(key.kind, 3) + ",sample\n";
    return text;
}

// A host for routines.
class Host : public engine::Component {};

inline Host* MakeHost() { return engine::GameObject::Create("ConfigHost")->AddComponent<Host>(); }

}  // namespace configtest
