// Sprites with pixels. An Image names its sprite; when a sprite of that
// name is registered here with PNG bytes, the window draws those pixels
// (tinted by the image's colour), else the image is its plain colour.
// Bundles register the sprites they load that carry a PNG entry.
//
//   engine::Sprite::Register("coin", 64, 64, pngBytes);
//   if (auto s = engine::Sprite::Find("coin")) draw(s->png);
//
// A sprite may be a part of a sheet: its PNG is the whole sheet's, and
// (x, y) place its width x height pixels in it, from the sheet's top-left
// corner. Parts of one sheet share one copy of its bytes (Intern), so the
// window makes one texture of them. A border (left, bottom, right, top, in
// the sprite's pixels) marks the edges a sliced image keeps unstretched.
//
// The registry is a cache: ReleaseUnused drops the sprites nothing holds,
// and loading one again registers it again. It is reset between tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/rect.h"

namespace engine {

struct Sprite {
    std::string name;
    int width = 0;  // pixels
    int height = 0;
    std::shared_ptr<const std::string> png;  // the file's bytes; null: no pixels
    // Where it lies in its sheet (top-left origin) and the sheet's size;
    // a sheet of its own: (0, 0) and its own size.
    int x = 0, y = 0;
    int sheetWidth = 0, sheetHeight = 0;
    glm::vec4 border{0.0f};  // left, bottom, right, top

    // Its part of the sheet's texture, uv (0, 0) the lower left.
    Rect uv() const;
    bool hasBorder() const { return border != glm::vec4(0.0f); }

    // Replaces an earlier sprite of that name; a sheet of its own.
    static std::shared_ptr<const Sprite> Register(std::string name, int width, int height,
                                                  std::shared_ptr<const std::string> png);
    // Replaces an earlier sprite of its name. A zero sheet size is its own
    // size; the place is clamped into the sheet.
    static std::shared_ptr<const Sprite> Register(Sprite sprite);
    // Null for a name never registered.
    static std::shared_ptr<const Sprite> Find(std::string_view name);
    // Drops every sprite held by the registry alone whose name named() does
    // not claim; the number dropped.
    static int ReleaseUnused(const std::function<bool(const std::string&)>& named);

    // One shared copy of equal bytes while any holder keeps it.
    static std::shared_ptr<const std::string> Intern(std::string bytes);

    // Width and height from the IHDR chunk that opens every PNG; false for
    // bytes that are no PNG.
    static bool PngSize(std::string_view png, int& width, int& height);
};

}  // namespace engine
