#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/shadow.h"
#include "engine/ui/utf8.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

namespace engine {
namespace {

using uitest::MakeBox;
using uitest::MakeCanvas;
using uitest::RT;

float W(const char* s, float size = 20, bool bold = false) { return Text::Measure(s, size, false, bold).x; }

Text* Label(const std::string& text, float w, float h, int size = 20) {
    auto* canvas = MakeCanvas("Canvas");
    auto* t = MakeBox(canvas, "Label", 0, 0, w, h, false)->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    return t;
}

// The characters that are shown, tags left out.
std::string Shown(const Text::Layout& l) {
    std::string out;
    for (const Text::Char& c : l.chars)
        if (!c.tag) utf8::Append(out, c.cp);
    return out;
}

TEST(TextMetrics, WidthsComeFromTheProportionalFaces) {
    ASSERT_TRUE(GlyphAtlas::HasFaces());
    EXPECT_LT(W("iiii"), W("WWWW"));
    EXPECT_LT(W("iiii") * 2, W("WWWW"));
    EXPECT_GT(W("Hello", 20, true), W("Hello"));
    EXPECT_FLOAT_EQ(W("Hello", 40), 2 * W("Hello", 20));
    EXPECT_FLOAT_EQ(W("ab"), Text::Advance('a', 20) + Text::Advance('b', 20));
    EXPECT_GT(Text::Advance(' ', 20), 0.0f);
    // A character the face lacks still takes room: a whole em when it is wide.
    EXPECT_FLOAT_EQ(Text::Advance(U'\u661f', 20), 20.0f);

    shelftest::World world;
    struct Case {
        const char* text;
        bool rich;
        float width, height;
    };
    const Case cases[] = {
        {"Hello", true, W("Hello"), 24},
        {"ab\ncdef", true, W("cdef"), 48},
        {"<b>Hi</b> there", true, W("Hi", 20, true) + W(" there"), 24},
        {"<b>Hi</b> there", false, W("<b>Hi</b> there"), 24},
        // A size tag widens and heightens its line.
        {"a<size=40>B</size>c", true, W("a") + W("B", 40) + W("c"), 48},
        {"<size=40>Big</size>\nsmall", true, W("Big", 40), 48 + 24},
        {"a < b <u>", true, W("a < b <u>"), 24},
        {"", true, 0, 0},
    };
    auto* t = Label("", 0, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        t->text = k.text;
        t->supportRichText = k.rich;
        EXPECT_FLOAT_EQ(t->preferredWidth(), k.width);
        EXPECT_FLOAT_EQ(t->preferredHeight(), k.height);
    }
    t->fontStyle = FontStyle::Bold;
    t->text = "Hello";
    EXPECT_FLOAT_EQ(t->preferredWidth(), W("Hello", 20, true));
}

TEST(TextTags, ParseAndMalformedOnesShowAsText) {
    shelftest::World world;
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"<b>x</b>", "x"},
        {"<i>x</i><material=m>y</material>", "xy"},
        {"<color=#ff000080>x</color><color=red>y</color>", "xy"},
        {"<size=30>x</size><size=\"12.5\">y</size>", "xy"},
        {"<b>a<i>b</b>c</i>", "abc"},
        {"<size=abc>x", "<size=abc>x"},
        {"<size=0>x", "<size=0>x"},
        {"<size=>x", "<size=>x"},
        {"<color=#12>x", "<color=#12>x"},
        {"<color=nope>x", "<color=nope>x"},
        {"</b>x", "</b>x"},
        {"x</size>", "x</size>"},
        {"<b x", "<b x"},
        {"<colour=red>x", "<colour=red>x"},
        {"<b\n>x", "<b\n>x"},
        {"<<b>x", "<x"},
    };
    auto* t = Label("", 0, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        t->text = k.text;
        EXPECT_EQ(Shown(t->layout()), k.shown);
    }

    t->text = "a<color=#ff000080><b>r</b></color><size=40>g</size>";
    const auto& chars = t->layout().chars;
    ASSERT_EQ(chars.size(), utf8::Count(t->text));
    const Text::Char& a = chars[0];
    const Text::Char& r = chars[21];
    const Text::Char& g = chars[43];
    ASSERT_EQ(r.cp, U'r');
    ASSERT_EQ(g.cp, U'g');
    EXPECT_FALSE(a.colored);
    EXPECT_TRUE(r.colored && r.bold);
    EXPECT_EQ(r.color, (Color32{255, 0, 0, 128}));
    EXPECT_FALSE(g.colored || g.bold);
    EXPECT_EQ(g.size, 40);
    EXPECT_EQ(a.size, 20);
}

TEST(TextLayout, WrapsAtWordsInsideTheRect) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    auto* t = Label("one two three", W("one two") + 1, 200);
    EXPECT_EQ(t->lineStarts(), (std::vector<int>{0, 8}));
    // The preferred width stays the unwrapped one; the height follows the wrap.
    EXPECT_FLOAT_EQ(t->preferredWidth(), W("one two three"));
    EXPECT_FLOAT_EQ(t->preferredHeight(), 48);

    struct Case {
        const char* text;
        float width;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"one two three", W("three") + 1, {0, 4, 8}},
        {"one two three", W("one two three"), {0}},
        {"kept\nbreak here", W("break") + 1, {0, 5, 11}},
        {"abcdef", W("abc") + 1, {0, 3}},                    // a word wider than a line is cut
        {"a <size=60>Big</size> b", W("a ") + W("Big", 60) - 1, {0, 2, 22}},  // the size tag's width counts
        {"中文字", 41, {0, 2}},                              // wide characters break anywhere
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        t->text = k.text;
        RT(t->gameObject()).SetSizeDelta({k.width, 200});
        EXPECT_EQ(t->lineStarts(), k.starts);
    }

    t->text = "one two three";
    RT(t->gameObject()).SetSizeDelta({W("one") + 1, 200});
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t->lineStarts(), (std::vector<int>{0}));

    // Right-aligned wrapped lines end at the rect's edge; the space they
    // broke at does not count.
    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    t->alignment = TextAnchor::UpperRight;
    const float right = RT(t->gameObject()).rect().xMax();
    EXPECT_FLOAT_EQ(t->layout().lines[0].width, W("one"));
    const VertexHelper& vh = t->GetMesh();
    const float eRight = vh.vertices()[2 * 4 + 1].position.x;  // the "e" of "one"
    EXPECT_LE(eRight, right);
    EXPECT_GT(eRight, right - Text::Advance('e', 20));

    // Vertical truncation keeps the lines that fit, from the top.
    t->verticalOverflow = VerticalWrapMode::Truncate;
    RT(t->gameObject()).SetSizeDelta({W("one") + 1, 50});
    EXPECT_EQ(t->lineStarts(), (std::vector<int>{0, 4}));
    EXPECT_EQ(t->characterCount(), 8);
    EXPECT_EQ(t->GetMesh().currentVertCount(), 8 * 4);
}

TEST(TextLayout, BestFitPicksTheLargestSizeThatFits) {
    shelftest::World world;
    auto* t = Label("Hello", 100, 30, 60);
    EXPECT_EQ(t->FittedFontSize(), 60);
    t->resizeTextForBestFit = true;
    EXPECT_EQ(t->FittedFontSize(), 25);  // 1.2 x 25 = 30 tall; the width would allow more
    RT(t->gameObject()).SetSizeDelta({10, 10});
    EXPECT_EQ(t->FittedFontSize(), 10);  // nothing fits: the minimum
    EXPECT_FLOAT_EQ(t->preferredWidth(), W("Hello", 60));  // measured at fontSize
    // With wrapping, a best fit may take more lines.
    t->text = "two words";
    RT(t->gameObject()).SetSizeDelta({W("words", 30) + 1, 72});
    EXPECT_EQ(t->FittedFontSize(), 30);
    EXPECT_EQ(t->lineStarts().size(), 2u);
}

TEST(TextMesh, QuadPerCharacterWithGlyphsFromTheAtlas) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    auto* t = Label("ab\n<color=#00ff00>c</color><i>d</i>", 200, 100);
    t->alignment = TextAnchor::UpperCenter;
    t->color = {1, 1, 1, 0.5f};
    const VertexHelper& vh = t->GetMesh();
    ASSERT_EQ(t->characterCount(), 35);
    ASSERT_EQ(vh.currentVertCount(), 35 * 4);
    EXPECT_EQ(t->lineStarts(), (std::vector<int>{0, 3}));
    EXPECT_EQ(t->mainTexture(), GlyphAtlas::kTexture);

    auto quad = [&](int i) { return &vh.vertices()[static_cast<size_t>(i) * 4]; };
    // 'a': its atlas picture, placed on the first line, centred as "ab".
    const GlyphAtlas::Glyph& ga = GlyphAtlas::Get('a', false);
    ASSERT_GT(ga.width, 0.0f);
    EXPECT_EQ(quad(0)[0].uv0, glm::vec2(ga.uv.xMin(), ga.uv.yMax()));
    EXPECT_EQ(quad(0)[2].uv0, glm::vec2(ga.uv.xMax(), ga.uv.yMin()));
    EXPECT_NEAR(quad(0)[0].position.x, 100 - W("ab") / 2 + ga.left * 20, 1e-3);
    EXPECT_FLOAT_EQ(quad(0)[1].position.x - quad(0)[0].position.x, ga.width * 20);
    EXPECT_LT(quad(0)[0].position.y, 100.0f);
    EXPECT_GT(quad(0)[2].position.y, 100.0f - 24.0f);
    // The atlas holds its picture.
    const auto& px = GlyphAtlas::Pixels();
    int covered = 0;
    const int x0 = static_cast<int>(ga.uv.x * GlyphAtlas::kSize), y0 = static_cast<int>(ga.uv.y * GlyphAtlas::kSize);
    for (int y = y0; y < y0 + static_cast<int>(ga.height * GlyphAtlas::kRasterEm); ++y)
        for (int x = x0; x < x0 + static_cast<int>(ga.width * GlyphAtlas::kRasterEm); ++x)
            covered += px[static_cast<size_t>(y) * GlyphAtlas::kSize + static_cast<size_t>(x)] > 128;
    EXPECT_GT(covered, 20);

    // Tags and the line break are empty quads.
    for (int i : {2, 3, 17, 27}) EXPECT_EQ(quad(i)[0].position, quad(i)[2].position) << i;
    // The colour tag's colour, with the label's alpha; plain ones the label's colour.
    EXPECT_EQ(quad(18)[0].color, (Color32{0, 255, 0, 128}));
    EXPECT_EQ(quad(0)[0].color, (Color32{255, 255, 255, 128}));
    // Italic leans: the top edge sits right of the bottom one.
    EXPECT_GT(quad(30)[0].position.x, quad(30)[3].position.x);
    EXPECT_EQ(quad(1)[0].position.x, quad(1)[3].position.x);

    // The mesh and its layout are kept until something changes.
    const uint64_t v = t->meshVersion();
    t->GetMesh();
    world.Step();
    t->GetMesh();
    EXPECT_EQ(t->meshVersion(), v);
    t->text = "ab";
    t->GetMesh();
    EXPECT_EQ(t->meshVersion(), v + 1);
    EXPECT_EQ(t->characterCount(), 2);
}

TEST(TextEffects, ShadowAndOutlineDrawCopiesBehindTheGlyphs) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    auto* t = Label("ab c", 300, 100);
    t->color = {1, 1, 1, 0.5f};
    const std::vector<UIVertex> plain = t->GetMesh().vertices();
    ASSERT_EQ(plain.size(), 16u);
    auto* shadow = t->gameObject()->AddComponent<Shadow>();
    shadow->effectDistance = {2, -3};

    const VertexHelper& vh = t->GetMesh();
    // Three glyph quads are copied (the space has no area), then the mesh.
    ASSERT_EQ(vh.currentIndexCount(), (6 + 8) * 3);
    const UIVertex& first = vh.vertices()[vh.indices()[0]];
    EXPECT_EQ(first.position, plain[0].position + glm::vec3(2, -3, 0));
    EXPECT_EQ(first.uv0, plain[0].uv0);
    EXPECT_EQ(first.color, (Color32{0, 0, 0, 64}));  // half of the label's half alpha
    EXPECT_EQ(vh.vertices()[vh.indices()[6 * 3]].position, plain[0].position);  // the glyphs come last

    // A plain field change is drawn at the next fetch; no change, no rebuild.
    uint64_t v = t->meshVersion();
    t->GetMesh();
    EXPECT_EQ(t->meshVersion(), v);
    shadow->effectColor = {1, 0, 0, 1};
    shadow->useGraphicAlpha = false;
    EXPECT_EQ(t->GetMesh().vertices()[t->GetMesh().indices()[0]].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(t->meshVersion(), v + 1);

    shadow->SetEnabled(false);
    EXPECT_EQ(t->GetMesh().currentIndexCount(), 8 * 3);

    auto* outline = t->gameObject()->AddComponent<Outline>();
    outline->effectDistance = {2, 2};
    const VertexHelper& o = t->GetMesh();
    ASSERT_EQ(o.currentIndexCount(), (4 * 6 + 8) * 3);
    std::vector<glm::vec2> offsets;
    for (int copy = 0; copy < 4; ++copy)
        offsets.push_back(glm::vec2(o.vertices()[o.indices()[static_cast<size_t>(copy) * 18]].position - plain[0].position));
    EXPECT_EQ(offsets, (std::vector<glm::vec2>{{2, 2}, {2, -2}, {-2, 2}, {-2, -2}}));
}

}  // namespace
}  // namespace engine
