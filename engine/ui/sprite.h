// Sprites with pixels. An Image names its sprite; when a sprite of that
// name is registered here with PNG bytes, the window draws those pixels
// (tinted by the image's colour), else the image is its plain colour.
// Bundles register the sprites they load that carry a PNG entry.
//
//   engine::Sprite::Register("coin", 64, 64, pngBytes);
//   if (auto s = engine::Sprite::Find("coin")) draw(s->png);
//
// The registry is a cache: ReleaseUnused drops the sprites nothing holds,
// and loading one again registers it again. It is reset between tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct Sprite {
    std::string name;
    int width = 0;  // pixels
    int height = 0;
    std::shared_ptr<const std::string> png;  // the file's bytes; null: no pixels

    // Replaces an earlier sprite of that name.
    static std::shared_ptr<const Sprite> Register(std::string name, int width, int height,
                                                  std::shared_ptr<const std::string> png);
    // Null for a name never registered.
    static std::shared_ptr<const Sprite> Find(std::string_view name);
    // Drops every sprite held by the registry alone whose name named() does
    // not claim; the number dropped.
    static int ReleaseUnused(const std::function<bool(const std::string&)>& named);

    // Width and height from the IHDR chunk that opens every PNG; false for
    // bytes that are no PNG.
    static bool PngSize(std::string_view png, int& width, int& height);
};

}  // namespace engine
