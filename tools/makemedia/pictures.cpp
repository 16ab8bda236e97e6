/*
 * Turns the entries of pictures.json into PNG files. MakeAll draws single pictures itself and
 * hands sheets to MakeSheet and families to MakeFamily; all three paths meet in Draw, which loads
 * the SVG, fills its placeholders with Substitute, rasterises it with Render and colours the
 * transparent rim with Bleed. EncodePng then packs the pixels, with an optional text chunk, and
 * WriteFile stores them. A failure travels up as false with its reason in a shared error string,
 * which MakeAll prints and clears before it goes on with the next entry, while a sheet or family
 * stops at its first failure.
 */
#include "tools/makemedia/pictures.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace pictures {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kPad = 4;  // between a sheet's sprites: mipmaps must not mix them

// False only when the file cannot be opened, and then out keeps its old value. An empty file
// counts as read and gives an empty text.
bool ReadText(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: 27
// becomes 00 00 00 1b.
void Put32Big(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The CRC-32 that PNG asks for at the end of each chunk, worked out bit by bit without a table,
// since it only runs over short sprite texts.
uint32_t Crc(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// The callback stb writes its PNG through; context must be the std::string that collects the
// bytes.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The error code keeps create_directories from throwing. If the folder could not be made, the file
// does not open either and the stream's state gives the false.
bool WriteFile(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// One picture to draw: its source, size, border and parameters.
struct Item {
    std::string name;  // the output path, or the sprite's name in a sheet
    std::string svg;
    int width = 0, height = 0;
    // In the order left, bottom, right, top, in pixels. All zeros means no border, and then none
    // is written to the PNG.
    std::array<int, 4> border{};
    std::map<std::string, std::string> params;
};

// Checks and reads the fields that single pictures, sprites and families have in common. The name
// stays with the caller, which also puts it in front of the reason, so the messages here start in
// mid-sentence.
bool ReadItem(const Json& j, Item& item, std::string& error) {
    if (!j.is_object() || !j.contains("svg") || !j["svg"].is_string() || !j.contains("size") || !j["size"].is_array() ||
        j["size"].size() != 2 || !j["size"][0].is_number_integer() || !j["size"][1].is_number_integer()) {
        error = "needs \"svg\" and \"size\": [width, height]";
        return false;
    }
    item.svg = j["svg"].get<std::string>();
    item.width = j["size"][0].get<int>();
    item.height = j["size"][1].get<int>();
    if (item.width <= 0 || item.height <= 0 || item.width > 4096 || item.height > 4096) {
        error = "has a size outside 1..4096";
        return false;
    }
    if (j.contains("border")) {
        const Json& b = j["border"];
        if (!b.is_array() || b.size() != 4) {
            error = "\"border\" must be [left, bottom, right, top]";
            return false;
        }
        // An entry that is not a whole number becomes -1, so the single test for negative values
        // below refuses both kinds of bad entry.
        for (size_t i = 0; i < 4; ++i) item.border[i] = b[i].is_number_integer() ? b[i].get<int>() : -1;
        if (std::any_of(item.border.begin(), item.border.end(), [](int v) { return v < 0; }) ||
            item.border[0] + item.border[2] > item.width || item.border[1] + item.border[3] > item.height) {
            error = "has a border outside the picture";
            return false;
        }
    }
    if (j.contains("params")) {
        if (!j["params"].is_object()) {
            error = "\"params\" must be an object of texts";
            return false;
        }
        for (auto it = j["params"].begin(); it != j["params"].end(); ++it) {
            if (!it.value().is_string()) {
                error = "\"params\" must be an object of texts";
                return false;
            }
            item.params[it.key()] = it.value().get<std::string>();
        }
    }
    return true;
}

// The one path from an entry to finished pixels. It works on copies of the parameters and the SVG
// text, so the item can be used again.
bool Draw(const fs::path& source, const Item& item, Rgba& out, std::string& error) {
    std::string svg;
    if (!ReadText(source / item.svg, svg)) {
        error = "cannot read " + (source / item.svg).string();
        return false;
    }
    std::map<std::string, std::string> params = item.params;
    // emplace leaves an existing key alone, so an entry's own "w" or "h" wins over the picture's
    // size.
    params.emplace("w", std::to_string(item.width));
    params.emplace("h", std::to_string(item.height));
    if (!Substitute(svg, params, source, error)) {
        error = item.svg + ": " + error;
        return false;
    }
    if (!Render(svg, item.width, item.height, out, error)) {
        error = item.svg + ": " + error;
        return false;
    }
    Bleed(out);
    return true;
}

Json BorderJson(const std::array<int, 4>& b) { return Json::array({b[0], b[1], b[2], b[3]}); }

// Rows of sprites, tallest first, each row as tall as its first.
bool MakeSheet(const fs::path& source, const Json& sheet, const fs::path& out, int& count, std::string& error) {
    if (!sheet.is_object() || !sheet.contains("out") || !sheet["out"].is_string() || !sheet.contains("width") ||
        !sheet["width"].is_number_integer() || !sheet.contains("sprites") || !sheet["sprites"].is_array()) {
        error = "a sheet needs \"out\", \"width\" and \"sprites\"";
        return false;
    }
    const std::string name = sheet["out"].get<std::string>();
    const int width = sheet["width"].get<int>();
    std::vector<Item> items;
    for (const Json& s : sheet["sprites"]) {
        Item item;
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            error = name + ": every sprite needs a \"name\"";
            return false;
        }
        item.name = s["name"].get<std::string>();
        if (!ReadItem(s, item, error)) {
            error = name + ": sprite " + item.name + " " + error;
            return false;
        }
        // With this check a sprite fits at least in a row of its own, which the placing below
        // relies on: after a row break it does not test the width again.
        if (item.width + 2 * kPad > width) {
            error = name + ": sprite " + item.name + " is wider than the sheet";
            return false;
        }
        items.push_back(std::move(item));
    }
    // Sorts indices rather than the items, so the sprites keep their listed order in the text
    // while being placed by height. The stable sort keeps sprites of equal height in listed order,
    // so the same list gives the same layout.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].height > items[b].height; });
    std::vector<std::array<int, 2>> at(items.size());
    // For example, in a sheet 100 wide, sprites of 40x30, 40x20 and 30x10: the first goes to x 4,
    // the second to x 48 and ends with its gap at 92. The third would need 92 + 30 + 4 = 126, so
    // it starts a row at x 4, y 4 + 30 + 4 = 38, and the page becomes 38 + 10 + 4 = 52 high.
    int x = kPad, y = kPad, rowHeight = 0;
    for (size_t i : order) {
        if (x + items[i].width + kPad > width) {
            x = kPad;
            y += rowHeight + kPad;
            rowHeight = 0;
        }
        at[i] = {x, y};
        x += items[i].width + kPad;
        rowHeight = std::max(rowHeight, items[i].height);
    }
    Rgba page;
    page.width = width;
    page.height = y + rowHeight + kPad;
    // All zeros is transparent and without colour, which is what Bleed takes as still to be
    // filled.
    page.px.assign(static_cast<size_t>(page.width) * page.height * 4, 0);
    Json text = Json::object();
    text["sprites"] = Json::array();
    for (size_t i = 0; i < items.size(); ++i) {
        Rgba one;
        if (!Draw(source, items[i], one, error)) {
            error = name + ": " + error;
            return false;
        }
        // Copies the sprite row by row, since the page's rows are longer than the sprite's. Pixels
        // are four bytes, hence the factor 4 on both sides.
        for (int r = 0; r < one.height; ++r)
            std::copy_n(one.px.begin() + static_cast<long>(r) * one.width * 4, one.width * 4,
                        page.px.begin() + (static_cast<long>(at[i][1] + r) * page.width + at[i][0]) * 4);
        Json s = {{"name", items[i].name}, {"x", at[i][0]}, {"y", at[i][1]}, {"width", one.width},
                  {"height", one.height}};
        if (items[i].border != std::array<int, 4>{}) s["border"] = BorderJson(items[i].border);
        text["sprites"].push_back(std::move(s));
    }
    // Draw has bled each sprite only up to its own edge. This second run carries the colours on
    // into the gaps between the sprites, up to three pixels from each side.
    Bleed(page);
    if (!WriteFile(out / (name + ".png"), EncodePng(page, text.dump()))) {
        error = "cannot write " + name;
        return false;
    }
    ++count;
    return true;
}

// Draws count pictures from one template. Those written before a failure stay on disk and stay
// counted.
bool MakeFamily(const fs::path& source, const Json& family, const fs::path& out, int& count, std::string& error) {
    Item base;
    // ReadItem gets a new object with just "svg" and "size", because a family's "params" are
    // lists, which it would refuse. A missing field arrives as null and fails its type checks.
    if (!family.is_object() || !family.contains("out") || !family["out"].is_string() || !family.contains("count") ||
        !family["count"].is_number_integer() || !ReadItem(Json{{"svg", family.value("svg", Json())},
                                                                {"size", family.value("size", Json())}},
                                                          base, error)) {
        error = "a family needs \"out\", \"svg\", \"size\" and \"count\"" + (error.empty() ? "" : ": " + error);
        return false;
    }
    const std::string pattern = family["out"].get<std::string>();
    const int n = family["count"].get<int>();
    const int first = family.value("first", 0);
    // Per key, its values: each a text for the key, or an object of texts
    // that sets several keys at once.
    std::vector<std::pair<std::string, std::vector<std::map<std::string, std::string>>>> lists;
    // Starts at 1, the empty product: a family without parameters has one possible picture, so a
    // count above 1 is refused below.
    long combinations = 1;
    if (family.contains("params"))
        for (auto it = family["params"].begin(); it != family["params"].end(); ++it) {
            std::vector<std::map<std::string, std::string>> values;
            bool good = it.value().is_array() && !it.value().empty();
            for (const Json& v : good ? it.value() : Json::array()) {
                std::map<std::string, std::string> set;
                if (v.is_string()) set[it.key()] = v.get<std::string>();
                else if (v.is_object())
                    for (auto kv = v.begin(); kv != v.end(); ++kv)
                        if (kv.value().is_string()) set[kv.key()] = kv.value().get<std::string>();
                        else good = false;
                else good = false;
                values.push_back(std::move(set));
            }
            if (!good) {
                error = pattern + ": parameter " + it.key() + " must be a list of texts or of objects of texts";
                return false;
            }
            combinations *= static_cast<long>(values.size());
            lists.emplace_back(it.key(), std::move(values));
        }
    if (combinations < n) {
        error = pattern + ": " + std::to_string(n) + " pictures but only " + std::to_string(combinations) +
                " different parameter sets";
        return false;
    }
    // Without {n} each picture would overwrite the one before.
    const size_t slot = pattern.find("{n}");
    if (slot == std::string::npos) {
        error = pattern + ": the output needs {n}";
        return false;
    }
    for (int i = 0; i < n; ++i) {
        Item item = base;
        // Reads i as a number with one digit per list, the first list changing fastest. With lists
        // of 2 and 3 values, picture 3 takes 3 % 2 = value 1 of the first, then 3 / 2 = 1 leaves
        // value 1 of the second. Since n is at most the product of the lengths, no choice of
        // positions comes twice.
        long rest = i;
        for (const auto& list : lists) {
            const auto& values = list.second;
            for (const auto& [key, value] : values[static_cast<size_t>(rest % static_cast<long>(values.size()))])
                item.params[key] = value;
            rest /= static_cast<long>(values.size());
        }
        std::string name = pattern;
        name.replace(slot, 3, std::to_string(first + i));
        Rgba image;
        // Draw sets a reason when it fails and WriteFile does not, so an empty error below means
        // that the writing failed.
        if (!Draw(source, item, image, error) || !WriteFile(out / (name + ".png"), EncodePng(image, ""))) {
            error = name + ": " + (error.empty() ? "cannot be written" : error);
            return false;
        }
        ++count;
    }
    return true;
}

}  // namespace

// Fills out only after the drawing has succeeded; the handle, the surface and any GError are
// released on each way out.
bool Render(const std::string& svg, int width, int height, Rgba& out, std::string& error) {
    GError* gerr = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerr);
    if (!handle) {
        error = std::string("not SVG: ") + (gerr ? gerr->message : "unknown");
        if (gerr) g_error_free(gerr);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerr);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        error = std::string("cannot be drawn: ") + (gerr ? gerr->message : "unknown");
        if (gerr) g_error_free(gerr);
        cairo_surface_destroy(surface);
        return false;
    }
    // cairo wants a flush before its pixels are read directly, so that pending drawing has reached
    // the memory.
    cairo_surface_flush(surface);
    out.width = width;
    out.height = height;
    out.px.assign(static_cast<size_t>(width) * height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // cairo chooses the bytes per row, so rows are found by its stride and not by width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<long>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];  // premultiplied ARGB in a native word
            const uint32_t a = p >> 24;
            uint8_t* o = out.px.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Shifts of 16, 8 and 0 take red, green and blue in turn. Dividing by alpha undoes the
            // premultiplying, with a / 2 added to round: v 64 at alpha 128 gives (16320 + 64) /
            // 128 = 128. Alpha 0 has no colour to recover and gives 0, the mark Bleed looks for.
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (p >> (16 - 8 * c)) & 0xff;
                o[c] = static_cast<uint8_t>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0);
            }
            o[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

// Makes one pass from left to right into a new string and replaces svg only at the end, so a
// failure leaves it unchanged. Inserted text is not scanned again: a {{key}} inside a value or a
// fragment stays as it is.
bool Substitute(std::string& svg, const std::map<std::string, std::string>& params, const fs::path& base,
                std::string& error) {
    std::string out;
    size_t at = 0;
    while (true) {
        const size_t open = svg.find("{{", at);
        if (open == std::string::npos) break;
        const size_t close = svg.find("}}", open + 2);
        if (close == std::string::npos) {
            error = "an unclosed {{";
            return false;
        }
        const std::string key = svg.substr(open + 2, close - open - 2);
        // The whole key is looked up first, so a parameter really named "name-6" wins over the
        // arithmetic.
        auto it = params.find(key);
        out.append(svg, at, open - at);
        if (it == params.end()) {
            // "name-6", "name+2": a whole-number parameter moved by so much.
            const size_t sign = key.find_last_of("+-");
            auto base = sign == std::string::npos || sign == 0 ? params.end() : params.find(key.substr(0, sign));
            char* end = nullptr;
            // strtol starts at the sign and reads it as part of the number: with w = 64, "w-6"
            // gives -6 and so 58. The last sign in the key counts, so names may contain dashes
            // themselves.
            const long by = sign == std::string::npos ? 0 : std::strtol(key.c_str() + sign, &end, 10);
            char* valueEnd = nullptr;
            const long value = base == params.end() ? 0 : std::strtol(base->second.c_str(), &valueEnd, 10);
            // Both numbers must be read to their last character, so "w-6px" or a base value such
            // as "12px" is an error and not silently cut short. The order matters: end and
            // valueEnd are null when there was nothing to parse.
            if (base == params.end() || !end || *end || base->second.empty() || *valueEnd) {
                error = "no value for {{" + key + "}}";
                return false;
            }
            out += std::to_string(value + by);
            at = close + 2;
            continue;
        }
        if (!it->second.empty() && it->second[0] == '@') {
            std::string text;
            if (!ReadText(base / it->second.substr(1), text)) {
                error = "cannot read " + (base / it->second.substr(1)).string();
                return false;
            }
            out += text;
        } else {
            out += it->second;
        }
        at = close + 2;
    }
    out.append(svg, at, std::string::npos);
    svg = std::move(out);
    return true;
}

// Changes only colours; alpha stays 0, so the picture looks the same. Each pass widens the
// coloured rim by one pixel, three at most.
void Bleed(Rgba& image) {
    const int w = image.width, h = image.height;
    std::vector<uint8_t>& px = image.px;
    for (int pass = 0; pass < 3; ++pass) {
        // Reads from px and writes to next. Filling in place would let a new colour run on along
        // the scan within a single pass.
        std::vector<uint8_t> next = px;
        bool any = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* o = next.data() + (static_cast<size_t>(y) * w + x) * 4;
                // Skips pixels that are drawn or already have a colour from an earlier pass.
                if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0 || (o[0] | o[1] | o[2])) continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const uint8_t* q = px.data() + (static_cast<size_t>(ny) * w + nx) * 4;
                        // An empty neighbour has no colour to give and would darken the average. A
                        // drawn black one does count, since its alpha is not 0.
                        if (q[3] == 0 && !(q[0] | q[1] | q[2])) continue;
                        for (int c = 0; c < 3; ++c) sum[c] += q[c];
                        ++n;
                    }
                if (!n) continue;
                // Neighbours of 200 and 100 give 150. The minimum of 1 keeps a pixel beside black
                // from staying at 0, 0, 0, which the next pass would take for empty.
                for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::max(1, sum[c] / n));
                any = true;
            }
        px = std::move(next);
        if (!any) break;
    }
}

std::string EncodePng(const Rgba& image, const std::string& spriteText) {
    std::string png;
    stbi_write_png_compression_level = 9;
    stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 4, image.px.data(), image.width * 4);
    // The first 33 bytes are the 8-byte signature and the IHDR chunk of 4 + 4 + 13 + 4. In a
    // shorter result there is no such place, and the insert below would throw.
    if (spriteText.empty() || png.size() < 33) return png;
    std::string body = "tEXt";
    body += "sprite";
    body.push_back('\0');
    body += spriteText;
    std::string chunk;
    // The length leaves out the four letters of the chunk type, but the CRC covers them. For a
    // text of 20 bytes, body is 4 + 6 + 1 + 20 = 31 long and the stored length is 27.
    Put32Big(chunk, static_cast<uint32_t>(body.size() - 4));
    chunk += body;
    Put32Big(chunk, Crc(body));
    png.insert(33, chunk);  // after the signature and IHDR
    return png;
}

bool MakeAll(const fs::path& source, const fs::path& out, int& count) {
    std::string text;
    const fs::path listFile = source / "pictures.json";
    if (!ReadText(listFile, text)) {
        std::cerr << "makemedia: cannot read " << listFile.string() << "\n";
        return false;
    }
    // With exceptions off, text that does not parse gives a discarded value, which is no object
    // and so ends up in the check below.
    Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        std::cerr << "makemedia: " << listFile.string() << " is not a JSON object\n";
        return false;
    }
    bool ok = true;
    std::string error;
    // Notes a failure and lets the run go on. The clearing must come last, since what can be error
    // itself, and it must happen, since later messages test whether error is empty.
    auto fail = [&](const std::string& what) {
        std::cerr << "makemedia: " << what << "\n";
        ok = false;
        error.clear();
    };
    for (const Json& p : doc.value("pictures", Json::array())) {
        Item item;
        item.name = p.is_object() ? p.value("out", "") : "";
        Rgba image;
        // The tests run in this order and stop at the first failure, so nothing is drawn from an
        // entry that did not pass ReadItem.
        if (item.name.empty() || !ReadItem(p, item, error) || !Draw(source, item, image, error)) {
            fail((item.name.empty() ? "a picture without \"out\"" : item.name) + (error.empty() ? "" : ": " + error));
            continue;
        }
        std::string sprite;
        // A single picture's text holds only its border; without one the text stays empty and
        // EncodePng adds no chunk.
        if (item.border != std::array<int, 4>{}) sprite = Json{{"border", BorderJson(item.border)}}.dump();
        if (!WriteFile(out / (item.name + ".png"), EncodePng(image, sprite))) fail("cannot write " + item.name);
        else ++count;
    }
    for (const Json& s : doc.value("sheets", Json::array()))
        if (!MakeSheet(source, s, out, count, error)) fail(error);
    for (const Json& f : doc.value("families", Json::array()))
        if (!MakeFamily(source, f, out, count, error)) fail(error);
    return ok;
}

}  // namespace pictures
