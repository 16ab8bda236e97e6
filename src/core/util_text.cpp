#include "src/core/util_text.h"

#include <algorithm>
#include <cstdint>

#include "engine/log/log.h"
#include "engine/text/number.h"

namespace util_detail {

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace util_detail

namespace StringExtend {
namespace {

using util_detail::Split;

// Collects whether any part was unreadable, so one call warns once.
struct Reader {
    const char* op;
    std::string_view whole;
    bool bad = false;

    int Int(std::string_view part) {
        int32_t v = 0;
        if (!engine::text::TryParseInt(part, v)) bad = true;
        return v;
    }
    float Float(std::string_view part) {
        float v = 0;
        if (!engine::text::TryParseFloat(part, v, engine::text::Culture::Invariant())) bad = true;
        return v;
    }
    template <class T>
    T Done(T result) const {
        if (bad) engine::LogWarning(std::string("StringExtend.") + op + ": malformed text \"" + std::string(whole) + "\"");
        return result;
    }
};

template <class T, class Read>
std::vector<T> Array(std::string_view da, char one, Read read) {
    std::vector<T> out;
    if (da.empty()) return out;
    for (std::string_view part : Split(da, one)) out.push_back(read(part));
    return out;
}

template <class T, class Read>
std::vector<std::vector<T>> Grid(Reader& reader, std::string_view da, int col, char one, char two, Read read) {
    std::vector<std::vector<T>> out;
    if (da.empty()) return out;
    size_t width = static_cast<size_t>(std::max(col, 0));
    for (std::string_view row : Split(da, one)) {
        std::vector<std::string_view> cells = Split(row, two);
        if (cells.size() < width) reader.bad = true;
        std::vector<T> line(width);
        for (size_t c = 0; c < width && c < cells.size(); ++c) line[c] = read(cells[c]);
        out.push_back(std::move(line));
    }
    return out;
}

glm::vec2 Vector(Reader& reader, std::string_view con) {
    std::string bare;
    for (char ch : con)
        if (ch != '(' && ch != ')') bare += ch;
    std::vector<std::string_view> parts = Split(bare, ',');
    if (parts.size() < 2) reader.bad = true;
    glm::vec2 v(0.0f);
    v.x = reader.Float(parts[0]);
    if (parts.size() >= 2) v.y = reader.Float(parts[1]);
    return v;
}

}  // namespace

std::vector<int> ToInt(std::string_view da, char one) {
    Reader r{"ToInt", da};
    return r.Done(Array<int>(da, one, [&r](std::string_view p) { return r.Int(p); }));
}

std::vector<std::vector<int>> ToInt(std::string_view da, int col, char one, char two) {
    Reader r{"ToInt", da};
    return r.Done(Grid<int>(r, da, col, one, two, [&r](std::string_view p) { return r.Int(p); }));
}

std::vector<float> ToFloat(std::string_view da, char one) {
    Reader r{"ToFloat", da};
    return r.Done(Array<float>(da, one, [&r](std::string_view p) { return r.Float(p); }));
}

std::vector<std::vector<float>> ToFloat(std::string_view da, int col, char one, char two) {
    Reader r{"ToFloat", da};
    return r.Done(Grid<float>(r, da, col, one, two, [&r](std::string_view p) { return r.Float(p); }));
}

std::vector<std::vector<std::string>> ToStr(std::string_view text, int col, char one, char two) {
    Reader r{"ToStr", text};
    return r.Done(Grid<std::string>(r, text, col, one, two, [](std::string_view p) { return std::string(p); }));
}

glm::vec2 ToVector2(std::string_view con) {
    if (con.empty()) return glm::vec2(0.0f);
    Reader r{"ToVector2", con};
    return r.Done(Vector(r, con));
}

std::vector<glm::vec2> ToVector2(std::string_view con, char one) {
    Reader r{"ToVector2", con};
    return r.Done(Array<glm::vec2>(con, one, [&r](std::string_view p) { return Vector(r, p); }));
}

}  // namespace StringExtend
