/*
 * Turns a content file into an asset description, and turns a loaded asset's bytes into a sprite
 * or clip registered by name. ClassifyAssetFile picks the kind from the file name alone;
 * ReadAssetFile starts from that kind and takes the path it calls for: no look inside for text and
 * bytes, header parsing for pictures and sounds, the node tree reader, or a JSON check. The JSON
 * checks here refuse unknown keys, so a misspelt key is an error and not a setting that is quietly
 * dropped. Failures come back as false plus a message led by the file's path.
 */
#include "engine/bundle/asset_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <initializer_list>

#include "engine/audio/audio.h"
#include "engine/json/json.h"
#include "engine/ui/sprite.h"

namespace engine::bundle {

namespace {

using Json = json::Json;

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Folds ASCII letters only and keeps the length, so an offset found in the lowered name also holds
// in the original one.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Only the listed keys.
bool OnlyKeys(const Json& j, std::initializer_list<std::string_view> keys) {
    // Missing keys go unnoticed here, and an empty object passes; the callers find those when they
    // read each required value.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) return false;
    return true;
}

// Zero is allowed here; ReadPictureText, whose sprites must cover some pixels, rejects zero sizes
// itself.
bool ReadSize(const Json& j, AssetInfo& a) {
    return json::Read(j, "width", a.width) && json::Read(j, "height", a.height) && a.width >= 0 && a.height >= 0;
}

struct Suffix {
    std::string_view text;
    AssetType type;
    bool nodeTree;
};
// No entry is the tail of another, so the order does not matter. Plain ".json" is left out on
// purpose of the lookup: it falls through to Text in ClassifyAssetFile.
constexpr Suffix kSuffixes[] = {
    {".tree.json", AssetType::Template, true},
    {".template.json", AssetType::Template, false},
    {".sprite.json", AssetType::Sprite, false},
    {".clip.json", AssetType::AudioClip, false},
    {".png", AssetType::Sprite, false},
    {".wav", AssetType::AudioClip, false},
    {".ogg", AssetType::AudioClip, false},
};

// Reads four bytes, lowest first: 44 AC 00 00 (hex) gives 44100. The uint8_t casts stop a signed
// char from spreading its sign bit into the higher bytes. The caller must make sure that at + 4
// does not pass the end.
uint32_t Le32(std::string_view d, size_t at) {
    return uint32_t(uint8_t(d[at])) | (uint32_t(uint8_t(d[at + 1])) << 8) | (uint32_t(uint8_t(d[at + 2])) << 16) |
           (uint32_t(uint8_t(d[at + 3])) << 24);
}

// Seconds of sound: the data chunk over the byte rate of the fmt chunk.
bool WavLength(std::string_view d, double& seconds) {
    if (d.size() < 12 || d.substr(0, 4) != "RIFF" || d.substr(8, 4) != "WAVE") return false;
    uint32_t byteRate = 0;
    // Walks the RIFF chunks that follow the 12-byte header; each is a 4-byte id, a 4-byte size and
    // then its body.
    for (size_t at = 12; at + 8 <= d.size();) {
        std::string_view id = d.substr(at, 4);
        uint32_t size = Le32(d, at + 4);
        size_t body = at + 8;
        // The byte rate sits 8 bytes into the fmt body, after the format tag, channel count and
        // sample rate.
        if (id == "fmt " && size >= 16 && body + 16 <= d.size()) byteRate = Le32(d, body + 8);
        if (id == "data") {
            // The fmt chunk has to come before data, since without its byte rate there is nothing
            // to divide by.
            if (byteRate == 0) return false;
            // A data chunk may state more bytes than the file holds, so only those present count:
            // 352800 bytes at 176400 per second give 2 seconds.
            uint64_t n = std::min<uint64_t>(size, d.size() - body);
            seconds = double(n) / byteRate;
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one pad byte, so
        // the next chunk starts 6 bytes on.
        at = body + size + (size & 1);
    }
    return false;
}

// Seconds of an Ogg Vorbis stream: the last page's granule position
// (samples) over the identification header's sample rate.
bool OggLength(std::string_view d, double& seconds) {
    if (d.size() < 4 || d.substr(0, 4) != "OggS") return false;
    // The length is given explicitly so the view is built from exactly these 7 bytes. From the
    // match, 4 bytes of version and 1 of channel count follow, which puts the sample rate at
    // offset 12.
    size_t id = d.find(std::string_view("\x01vorbis", 7));
    if (id == std::string_view::npos || id + 16 > d.size()) return false;
    uint32_t rate = Le32(d, id + 12);
    size_t last = d.rfind("OggS");
    if (rate == 0 || last == std::string_view::npos || last + 14 > d.size()) return false;
    uint64_t granule = 0;
    // The granule position is 8 bytes, lowest first, at offset 6 of the page, so the loop runs
    // from the highest byte down.
    for (int i = 7; i >= 0; --i) granule = (granule << 8) | uint8_t(d[last + 6 + static_cast<size_t>(i)]);
    // All bits set is Ogg's mark for a page on which no packet ends, so it is not a sample count.
    if (granule == ~uint64_t(0)) return false;
    seconds = double(granule) / rate;
    return true;
}

uint32_t Be32(std::string_view d, size_t at) {
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) | (uint32_t(uint8_t(d[at + 2])) << 8) |
           uint32_t(uint8_t(d[at + 3]));
}

// The text of the PNG's tEXt chunk of that keyword, before the pixels;
// empty when there is none.
std::string_view PngText(std::string_view d, std::string_view keyword) {
    // Starts after the 8-byte PNG signature. Each chunk has 12 bytes besides its body (size, type
    // and CRC), so a body of 20 moves on by 32.
    for (size_t at = 8; at + 12 <= d.size();) {
        const uint32_t size = Be32(d, at);
        const std::string_view type = d.substr(at + 4, 4);
        // The loop condition keeps the subtraction from wrapping below zero, and the size test
        // stops at a chunk that would run past the data.
        if (type == "IDAT" || type == "IEND" || size > d.size() - at - 12) break;
        const std::string_view body = d.substr(at + 8, size);
        // The keyword must be followed by its zero byte, so a longer keyword that merely begins
        // the same way does not match. The result is a view into d and lives only as long as d
        // does.
        if (type == "tEXt" && body.size() > keyword.size() && body.substr(0, keyword.size()) == keyword &&
            body[keyword.size()] == '\0')
            return body.substr(keyword.size() + 1);
        at += 12 + size;
    }
    return {};
}

// The border is optional: without the key this succeeds and leaves out as it was. Only a border
// that is present but malformed fails.
bool ReadBorder(const Json& j, const char* key, std::array<int, 4>& out) {
    const Json* b = json::Find(j, key);
    if (!b) return true;
    if (!b->is_array() || b->size() != 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (!json::ReadValue((*b)[i], out[i]) || out[i] < 0) return false;
    return true;
}

// The slicing and the sheet's sprites a picture carries in its "sprite"
// text: {"border": [l, b, r, t], "sprites": [{"name", "x", "y", "width",
// "height", "border"}]}, every sprite inside the picture and its borders
// inside the sprite.
bool ReadPictureText(std::string_view text, AssetInfo& a, std::string& error) {
    // The picture's width and height must already be in a, because its border and its sprites are
    // checked against them. Error texts start with a colon, since the caller puts the file path in
    // front.
    Json doc;
    const Json* sprites = nullptr;
    auto fits = [](const AssetInfo& s) {
        return s.border[0] + s.border[2] <= s.width && s.border[1] + s.border[3] <= s.height;
    };
    // The order counts: the border is read before fits looks at it, and sprites is assigned inside
    // the last test. A border of [4, 4, 4, 4] needs a picture at least 8 by 8.
    if (!json::Parse(text, doc) || !doc.is_object() || !OnlyKeys(doc, {"border", "sprites"}) ||
        !ReadBorder(doc, "border", a.border) || !fits(a) ||
        ((sprites = json::Find(doc, "sprites")) && !sprites->is_array())) {
        error = ": its \"sprite\" text must be {\"border\": [l, b, r, t], \"sprites\": [...]}";
        return false;
    }
    if (sprites)
        for (const Json& s : *sprites) {
            AssetInfo sub;
            sub.type = AssetType::Sprite;
            // A sprite may touch the edge: in a picture 64 wide, x 48 with width 16 ends at 64 and
            // passes, while x 49 ends at 65 and fails.
            if (!s.is_object() || !OnlyKeys(s, {"name", "x", "y", "width", "height", "border"}) ||
                !json::Read(s, "name", sub.name) || sub.name.empty() || !json::Read(s, "x", sub.x) ||
                !json::Read(s, "y", sub.y) || !ReadSize(s, sub) || !ReadBorder(s, "border", sub.border) ||
                sub.x < 0 || sub.y < 0 || sub.width == 0 || sub.height == 0 || sub.x + sub.width > a.width ||
                sub.y + sub.height > a.height || !fits(sub)) {
                error = ": every sprite of its \"sprite\" text must be {\"name\", \"x\", \"y\", \"width\", "
                        "\"height\"} inside the picture";
                return false;
            }
            a.subAssets.push_back(std::move(sub));
        }
    return true;
}

}  // namespace

// The name is cut from the original spelling and only the match ignores case, so
// "Coin.SPRITE.json" is still named "Coin".
AssetFileKind ClassifyAssetFile(std::string_view fileName) {
    const std::string lower = Lower(fileName);
    AssetFileKind k;
    for (const Suffix& s : kSuffixes)
        if (EndsWith(lower, s.text)) {
            k.name = std::string(fileName.substr(0, fileName.size() - s.text.size()));
            k.type = s.type;
            k.nodeTree = s.nodeTree;
            return k;
        }
    // Only the last dot counts here: "notes.tar.gz" becomes the bytes asset "notes.tar". A name
    // without a dot is kept whole and is bytes too.
    const size_t dot = fileName.rfind('.');
    k.name = std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
    const std::string ext = dot == std::string_view::npos ? "" : lower.substr(dot);
    k.type = (ext == ".txt" || ext == ".csv" || ext == ".json") ? AssetType::Text : AssetType::Bytes;
    return k;
}

bool ReadAssetFile(const std::filesystem::path& file, std::string_view data, AssetFile& out, std::string& error) {
    const std::string where = file.string();
    const AssetFileKind kind = ClassifyAssetFile(file.filename().string());
    // Resetting out first means nothing from an earlier call survives. After a failure it may hold
    // partly filled values, so callers should use it only on true.
    out = AssetFile{};
    AssetInfo& a = out.info;
    a.name = kind.name;
    a.type = kind.type;
    a.nodeTree = kind.nodeTree;
    if (a.name.empty()) {
        error = where + ": the file name gives an empty asset name";
        return false;
    }
    if (a.type == AssetType::Text || a.type == AssetType::Bytes) return true;
    const std::string lower = Lower(file.filename().string());
    if (EndsWith(lower, ".png")) {
        out.withData = true;
        if (!Sprite::PngSize(data, a.width, a.height)) {
            error = where + ": not a PNG file";
            return false;
        }
        const std::string_view text = PngText(data, "sprite");
        // A missing "sprite" text and an empty one are treated alike: the picture is then one
        // plain sprite with the size from its header.
        if (text.empty() || ReadPictureText(text, a, error)) return true;
        error = where + error;
        return false;
    }
    if (EndsWith(lower, ".wav") || EndsWith(lower, ".ogg")) {
        out.withData = true;
        bool wav = EndsWith(lower, ".wav");
        if (wav ? WavLength(data, a.length) : OggLength(data, a.length)) return true;
        error = where + (wav ? ": not a PCM WAV file with a data chunk" : ": not an Ogg Vorbis file");
        return false;
    }
    if (a.type == AssetType::Template && a.nodeTree) {
        out.tree = ReadNodeTree(data, a.name, error);
        if (!out.tree) {
            error = where + ": " + error;
            return false;
        }
        return true;
    }
    Json doc;
    if (!json::Parse(data, doc) || !doc.is_object()) {
        error = where + ": not a JSON object";
        return false;
    }
    switch (a.type) {
        case AssetType::Template:
            // Exactly one key, and it must be "template", so extra keys are refused without a call
            // to OnlyKeys. Whether that path is registered is not checked here but when the bundle
            // loads the asset.
            if (doc.size() != 1 || !json::Read(doc, "template", out.templatePath) || out.templatePath.empty()) {
                error = where + ": must be {\"template\": \"<registered path>\"}";
                return false;
            }
            return true;
        case AssetType::Sprite: {
            const Json* sprites = json::Find(doc, "sprites");
            if (!OnlyKeys(doc, {"width", "height", "sprites"}) || !ReadSize(doc, a) ||
                (sprites && !sprites->is_array())) {
                error = where + ": must be {\"width\": W, \"height\": H, \"sprites\": [...]} with sizes of 0 or more";
                return false;
            }
            if (sprites)
                for (const Json& s : *sprites) {
                    AssetInfo sub;
                    sub.type = AssetType::Sprite;
                    if (!s.is_object() || !OnlyKeys(s, {"name", "width", "height"}) ||
                        !json::Read(s, "name", sub.name) || sub.name.empty() || !ReadSize(s, sub)) {
                        error = where + ": every sprite must be {\"name\", \"width\", \"height\"}";
                        return false;
                    }
                    a.subAssets.push_back(std::move(sub));
                }
            return true;
        }
        case AssetType::AudioClip:
            if (!OnlyKeys(doc, {"length"}) || !json::Read(doc, "length", a.length) || !std::isfinite(a.length) ||
                a.length < 0) {
                error = where + ": must be {\"length\": seconds}";
                return false;
            }
            return true;
        // Both kinds returned before any parsing; they are listed so that the switch names each
        // asset type.
        case AssetType::Text:
        case AssetType::Bytes:
            break;
    }
    return true;
}

}  // namespace engine::bundle

namespace engine::bundle {

void RegisterMedia(const Asset& a) {
    // Sprites and clips described by JSON alone carry no bytes, so there is nothing to draw or
    // sound.
    if (a.data.empty()) return;
    if (a.type == AssetType::Sprite) {
        Sprite s;
        s.name = a.name;
        s.width = a.width;
        s.height = a.height;
        s.x = a.x;
        s.y = a.y;
        s.border = glm::vec4(a.border[0], a.border[1], a.border[2], a.border[3]);
        // The sheet size is that of the whole picture, while width and height are the sprite's own
        // part of it. If the header cannot be read, both are set to 0 and the sprite is registered
        // all the same.
        if (!Sprite::PngSize(a.data, s.sheetWidth, s.sheetHeight)) s.sheetWidth = s.sheetHeight = 0;
        s.png = Sprite::Intern(a.data);
        Sprite::Register(std::move(s));
    }
    else if (a.type == AssetType::AudioClip) AudioClip::Register(a.name, a.length, std::make_shared<const std::string>(a.data));
}

}  // namespace engine::bundle
