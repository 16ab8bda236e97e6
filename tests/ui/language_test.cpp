/*
 * Exercises how a language is picked, how its table of texts is read, and how values reach labels,
 * images and templates. The fixture installs an in-memory file source and a fake device first,
 * because the manager reads its list and picks a language from them when a test uses it. Tests
 * that need other files therefore edit the map before their first call to Instance. Later switches
 * go through SetLanguage, which rereads a table and notifies listeners. The last test covers Lang,
 * which keeps its own language setting and reads numbered texts from a JSON resource.
 */
#include "src/ui/language.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/device/device.h"
#include "engine/resources/resources.h"
#include "engine/ui/rect_transform.h"
#include "src/core/storage_mgr.h"
#include "src/ui/lang.h"
#include "tests/support/files.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

using Language::LanguageManager;
using shelftest::World;

namespace {

// The "name" field does double duty: it is the saved choice and also the last part of the table's
// path, so "German" leads to config/language/German. "describe" is the text returned for display.
// The index order 0, 1, 2 matches the order of writing but not the alphabetical order of the keys,
// which the listing test relies on.
const char* kList = R"({
    "Default": {"index": 0, "name": "English", "describe": "English"},
    "fr": {"index": 1, "name": "French", "describe": "Français"},
    "de": {"index": 2, "name": "German", "describe": "Deutsch"}
})";

// Members are destroyed in reverse order, so the World outlives the shared file source held here.
struct Languages : ::testing::Test {
    World w;
    // Shared with the installed service, so replacing an entry after SetUp still changes what the
    // manager will read, and the reads counters stay visible to the test.
    std::shared_ptr<uitest::MemoryLanguageSource> files = std::make_shared<uitest::MemoryLanguageSource>();
    // Borrowed: ownership moves to engine::Device in SetUp, so a test must not delete it.
    engine::FakeDevice* device = nullptr;

    void SetUp() override {
        files->files["config/language/LanguageConfig"] = kList;
        // In a raw string both backslashes survive, so after JSON parsing Language3 holds a
        // backslash followed by n, not a line break. Turning that into a character is left to the
        // code under test. Language4 and Language5 carry a good and a bad font index, and
        // Language6 has braces that are meant to stay.
        files->files["config/language/English"] = R"({"Language1": {"value": "Play"},
            "Language2": {"value": "Level {0} of {1}"},
            "Language3": {"value": "Line one\\nline two\\u3000end"},
            "Language4": {"value": "Big", "fontSize": 72, "fontIndex": 0},
            "Language5": {"value": "Odd font", "fontIndex": -3},
            "Language6": {"value": "Keep {0} braces"}})";
        files->files["config/language/French"] = R"({"Language1": {"value": "Jouer"}})";
        files->files["config/language/German"] = R"({"Language1": {"value": "Spielen"}})";
        engine::Service<ILanguageSource>::Install(files);
        auto d = std::make_unique<engine::FakeDevice>();
        // The pointer has to be taken before the move, which leaves d empty.
        device = d.get();
        engine::Device::SetCurrent(std::move(d));
    }
    // Builds the label through a template so that the key is already in place when the instance is
    // created. An empty key adds no LanguageText at all, giving a plain label whose text stays
    // "template text" until a helper changes it.
    engine::Text* NewLabel(const std::string& key = "") {
        engine::Template tmpl("Label", [key](engine::GameObject& root) {
            root.UseTransform<engine::RectTransform>();
            root.AddComponent<engine::Text>()->text = "template text";
            if (!key.empty()) root.AddComponent<Language::LanguageText>()->key = key;
        });
        return engine::Instantiate(tmpl)->GetComponent<engine::Text>();
    }
};

// Each row runs one start of the manager. Korean is not in the list, so the Default entry's name,
// English, is used. An unsupported saved name does not fall through to the device: with Klingon
// saved on a French device the result is English plus a logged error.
TEST_F(Languages, TheChoiceIsTheSavedNameElseTheDevicesElseTheDefault) {
    struct Case {
        const char* saved;
        const char* device;
        const char* chosen;
        bool errorLogged;
    };
    for (const Case& c : {Case{"", "French", "French", false}, Case{"", "Korean", "English", false},
                          Case{"German", "French", "German", false}, Case{"Klingon", "French", "English", true}}) {
        // A new World per row lets the manager choose afresh. The file source and device are
        // installed again for it, since the choice depends on both.
        World world;
        engine::Service<ILanguageSource>::Install(files);
        auto d = std::make_unique<engine::FakeDevice>();
        d->languageName = c.device;
        engine::Device::SetCurrent(std::move(d));
        // An empty string in the table means that no choice is stored for this row.
        if (*c.saved) StorageMgr::SetString(LanguageManager::LanguageIdentify, c.saved);
        SCOPED_TRACE(testing::Message() << "saved " << c.saved << ", device " << c.device);
        EXPECT_EQ(LanguageManager::Instance().Language(), c.chosen);
        EXPECT_EQ(world.Logged("不支持该语言 Klingon"), c.errorLogged);
        // Choosing at start only reads the store: even the rejected Klingon stays there, and a
        // device language is not written back.
        EXPECT_EQ(StorageMgr::GetString(LanguageManager::LanguageIdentify, ""), c.saved) << "nothing saved or changed";
        // Lang keeps a setting of its own, so it reports English even in the rows where the
        // manager chose French or German.
        EXPECT_EQ(Lang::L(), engine::SystemLanguage::English);
    }
}

// With no Default entry the manager logs the gap and uses the fixed name English. That name is not
// added to the list, so GetLanguagesName still returns just French.
TEST_F(Languages, AListWithoutDefaultFallsBackToEnglish) {
    files->files["config/language/LanguageConfig"] = R"({"fr": {"index": 1, "name": "French", "describe": "F"}})";
    device->languageName = "Korean";
    EXPECT_EQ(LanguageManager::Instance().Language(), "English");
    EXPECT_TRUE(w.Logged("语言种类配置文件中，没有Default标识!"));
    EXPECT_EQ(LanguageManager::Instance().GetLanguagesName(), std::vector<std::string>{"French"});
}

// Clearing the map removes the language list as well as the tables. A failed lookup returns null,
// and a keyed label then keeps its template text instead of going blank.
TEST_F(Languages, NoFilesAtAllStillStartsWithAnEmptyTable) {
    files->files.clear();
    auto& lm = LanguageManager::Instance();
    EXPECT_EQ(lm.Language(), "English");
    EXPECT_EQ(lm.GetLanguageDataByKey("Language1"), nullptr);
    engine::Text* label = NewLabel("Language1");
    EXPECT_EQ(label->text, "template text");
}

TEST_F(Languages, SwitchingRereadsTheTableAndRefreshesLabelsButTheSameNameDoesNothing) {
    auto& lm = LanguageManager::Instance();
    EXPECT_EQ(lm.Cfgs().size(), 3u);
    EXPECT_EQ(lm.GetLanguagesDescribe(), (std::vector<std::string>{"English", "Français", "Deutsch"}));
    EXPECT_EQ(lm.GetLanguageName(2), "German");
    // An index outside the list gives "en", which is not one of the listed names, so callers
    // should not expect the result to be a loadable table.
    EXPECT_EQ(lm.GetLanguageName(9), "en");
    engine::Text* label = NewLabel("Language1");
    EXPECT_EQ(label->text, "Play");
    int changes = 0;
    // Kept in a named variable because RemoveEventHandler below is given this same object to find
    // the registration.
    LanguageManager::EventFunc count([&] { ++changes; });
    lm.AddEventHandler(count);

    lm.SetLanguage("French");
    EXPECT_EQ(label->text, "Jouer");
    EXPECT_EQ(changes, 1);
    // Taken after the first switch, so the comparison isolates the second SetLanguage("French")
    // and does not depend on how many reads one switch costs.
    int reads = files->reads["config/language/French"];
    lm.SetLanguage("French");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(files->reads["config/language/French"], reads) << "no file read again";
    lm.RemoveEventHandler(count);
    // The label still changes although the counter no longer does: its refresh is a registration
    // separate from the removed one.
    lm.SetLanguage("German");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(label->text, "Spielen");
}

TEST_F(Languages, EscapesBecomeCharactersAndLookupsRepeat) {
    auto& lm = LanguageManager::Instance();
    const std::string expected = "Line one\nline two\u3000end";
    ASSERT_NE(lm.GetLanguageDataByKey("Language3"), nullptr);
    EXPECT_EQ(lm.GetLanguageDataByKey("Language3")->value, expected);
    // The repeat is deliberate: a second lookup must give the same text, so converting escapes may
    // not alter an entry again or lose it.
    EXPECT_EQ(lm.GetLanguageDataByKey("Language3")->value, expected);
    EXPECT_EQ(lm.GetLanguageDataByKey("Language404"), nullptr);
}

// Placeholders are filled by position, so 3 and 10 turn "Level {0} of {1}" into "Level 3 of 10".
// With only 3 supplied nothing is filled in, not even {0}, and a message is logged. A call without
// arguments skips formatting, which is why Language6 keeps its braces without a log.
TEST_F(Languages, FormatArgumentsFillTheValueAndAMisfitShowsItAsItStands) {
    engine::Text* label = NewLabel();
    struct Case {
        const char* key;
        std::function<void(engine::Text*)> set;
        const char* shown;
        bool logged;
    };
    // The rows share one label and their order matters: an unknown key leaves the text alone, so
    // the last row expects what "too few" left behind.
    const Case cases[] = {
        {"fill", [](engine::Text* l) { LanguageExtend::SetLKey(l, "Language2", 3, 10); }, "Level 3 of 10", false},
        {"no placeholders", [](engine::Text* l) { LanguageExtend::SetLKey(l, "Language1", 5); }, "Play", false},
        {"no arguments", [](engine::Text* l) { LanguageExtend::SetLKey(l, "Language6"); }, "Keep {0} braces", false},
        {"too few", [](engine::Text* l) { LanguageExtend::SetLKey(l, "Language2", 3); }, "Level {0} of {1}", true},
        {"unknown key", [](engine::Text* l) { LanguageExtend::SetLKey(l, "Language404", 3); }, "Level {0} of {1}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Without this the message logged by "too few" would still be found when the next row
        // expects none.
        w.ClearLogs();
        c.set(label);
        EXPECT_EQ(label->text, c.shown);
        EXPECT_EQ(w.Logged("does not fit"), c.logged);
    }
}

// Entry settings travel with the text: Language4 sets size 72 and picks font 0, whose file must
// exist under _Fonts in the resource root. Index -3 logs an error and leaves the font as
// "Default", yet the text itself is still applied.
TEST_F(Languages, AnEntrysSizeAndFontApplyAndABadFontIndexKeepsTheFont) {
    const std::string res = w.dataDir() + "/res";
    shelftest::WriteText(res + "/_Fonts/BalooBhaijaan-Regular.ttf", "font bytes");
    engine::Resources::SetRoot(res);
    engine::Text* label = NewLabel();
    LanguageExtend::SetLKey(label, "Language4");
    EXPECT_EQ(label->fontSize, 72);
    EXPECT_EQ(label->font, "BalooBhaijaan-Regular");

    engine::Text* other = NewLabel();
    LanguageExtend::SetLKey(other, "Language5");
    EXPECT_EQ(other->text, "Odd font");
    EXPECT_EQ(other->font, "Default");
    EXPECT_TRUE(w.Logged("没有找到下标为-3的字体！"));
    EXPECT_FALSE(LanguageManager::Instance().font.GetFont(1));
}

// SetLBaseKey only stores a key; SetLBy then looks it up and fills in its arguments. SetLEvent
// swaps the label's language callback for the given one, so the count reaches 2 through one direct
// ExecuteLEvent and one language switch. Destroying the label ends that registration, so the later
// switch to German adds nothing.
TEST_F(Languages, LabelHelpersUseTheLabelsOwnKeyAndCallback) {
    engine::Text* label = NewLabel("Language1");
    LanguageExtend::SetLBaseKey(label, "Language2");
    EXPECT_EQ(label->text, "Play") << "stored, not applied";
    LanguageExtend::SetLBy(label, 1, 2);
    EXPECT_EQ(label->text, "Level 1 of 2");
    int own = 0;
    LanguageExtend::SetLEvent(label, LanguageManager::EventFunc([&] { ++own; }));
    LanguageExtend::ExecuteLEvent(label);
    LanguageManager::Instance().SetLanguage("French");
    EXPECT_EQ(own, 2);
    EXPECT_EQ(label->text, "Level 1 of 2") << "the replaced callback no longer refreshes it";
    engine::DestroyImmediate(label->gameObject());
    LanguageManager::Instance().SetLanguage("German");
    EXPECT_EQ(own, 2) << "gone with its component";

    engine::Text* bare = NewLabel();
    // With no key stored there is nothing to look up, so the label keeps its text.
    LanguageExtend::SetLBy(bare);
    EXPECT_EQ(bare->text, "template text");
}

TEST_F(Languages, PicturesAndTemplatesNamedByValuesStayInsideTheirFolders) {
    // Values serve here as resource names. One climbs out with "..", one is an absolute path and
    // one is a plain name, so the first two must be refused and the third loaded.
    files->files["config/language/English"] = R"({"Pic": {"value": "../../Prefabs/UI/MsgBoxDialog"},
        "Tree": {"value": "/etc/passwd"}, "Good": {"value": "Logo"}})";
    const std::string res = w.dataDir() + "/res";
    shelftest::WriteText(res + "/Language/Picture/Logo.sprite.json", R"({"width": 320, "height": 120})");
    engine::Resources::SetRoot(res);
    // Static, so the registration is made once and outlives this test body, as the template is
    // looked up by name rather than passed in.
    static const engine::TemplateRegistration localised("Language/Prefab/Logo", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
    });

    // Both components get their keys inside the template, so the refusals happen during
    // Instantiate. The default sprite and the Placeholder object are there to show that a refusal
    // leaves the earlier content in place.
    engine::Template tmpl("Localised", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
        auto* image = root.AddComponent<engine::Image>();
        image->sprite = "default_logo";
        root.AddComponent<Language::LanguageImage>()->key = "Pic";
        engine::GameObject* holder = engine::GameObject::Create("Holder", &root);
        holder->UseTransform<engine::RectTransform>();
        auto* prefab = holder->AddComponent<Language::LanguagePrefab>();
        prefab->key = "Tree";
        prefab->targetTransform = engine::GameObject::Create("Placeholder", holder);
    });
    engine::GameObject* go = engine::Instantiate(tmpl);
    auto* image = go->GetComponent<engine::Image>();
    auto* prefab = go->Find("Holder")->GetComponent<Language::LanguagePrefab>();
    EXPECT_EQ(image->sprite, "default_logo");
    ASSERT_TRUE(prefab->targetTransform);
    EXPECT_EQ(prefab->targetTransform->name(), "Placeholder");
    EXPECT_TRUE(w.Logged("Refused the resource name \"../../Prefabs/UI/MsgBoxDialog\" under Language/Picture/"));
    EXPECT_TRUE(w.Logged("Refused the resource name \"/etc/passwd\" under Language/Prefab/"));

    go->GetComponent<Language::LanguageImage>()->SetContents("Good");
    EXPECT_EQ(image->sprite, "Logo");
    // The image takes the sprite's own size: the width of 320 comes from the JSON written above.
    EXPECT_FLOAT_EQ(image->rectTransform().rect().width, 320.0f);
    prefab->SetContents("Good");
    EXPECT_EQ(prefab->targetTransform->name(), "Logo");
    // The new instance replaces the old target instead of joining it under the holder.
    EXPECT_EQ(go->Find("Holder/Placeholder"), nullptr);
}

TEST_F(Languages, ALanguageNameThatIsNoFileNameGivesAnEmptyTable) {
    files->files["config/language/LanguageConfig"] =
        R"({"Default": {"index": 0, "name": "../secret", "describe": "x"}})";
    // Placed where the joined path config/language/../secret would lead once resolved, so a table
    // read from there would show up as "leaked".
    files->files["config/secret"] = R"({"Language1": {"value": "leaked"}})";
    auto& lm = LanguageManager::Instance();
    EXPECT_EQ(lm.Language(), "../secret");
    EXPECT_EQ(lm.GetLanguageDataByKey("Language1"), nullptr);
    // The source was not even asked for the path. count is used because indexing the map would
    // insert the entry being tested for.
    EXPECT_EQ(files->reads.count("config/language/../secret"), 0u);
}

TEST(Lang, NumericTextsMultilingualLinesAndTags) {
    World w;
    const std::string res = w.dataDir() + "/res";
    // Row 7 is complete, row 8 lacks the English text and the third has an id that is not a
    // number. Loading must get past the bad rows, and asking for 8 gives the same "CFG NO ID" text
    // as an id that does not exist.
    shelftest::WriteText(res + "/Json/cf_lang.json",
                    R"([{"id": "7", "English": "Seven", "French": "Sept"}, {"id": "8", "French": "Huit"},
                        {"id": "x", "English": "bad id"}])");
    engine::Resources::SetRoot(res);

    EXPECT_EQ(Lang::Get(7), "Seven");
    EXPECT_EQ(Lang::langString(), std::optional<std::string>("English"));
    EXPECT_EQ(Lang::Get(9), "CFG NO ID:9");
    EXPECT_EQ(Lang::Get(8), "CFG NO ID:8") << "no English text either";
    EXPECT_TRUE(w.Logged("row 8 has no English text"));

    // The input is a list of language=text pairs split at "|", and the pair for the current
    // language wins wherever it stands. Only the first "=" separates, so "English=a=b" gives
    // "a=b". If no pair matches, the message with the whole input is both logged and returned.
    EXPECT_EQ(Lang::GetStringLang("French=Salut|English=Hello"), "Hello");
    EXPECT_EQ(Lang::GetStringLang("English=a=b"), "a=b");
    EXPECT_EQ(Lang::GetStringLang("Nope|French=Salut"), "GetStringLang: no cfg:Nope|French=Salut");
    EXPECT_TRUE(w.Logged("GetStringLang: no cfg:Nope|French=Salut"));

    Lang::SetL(engine::SystemLanguage::ChineseSimplified);
    EXPECT_EQ(Lang::L(), engine::SystemLanguage::English) << "Chinese texts stay off";

    // Three tags cover a text looked up by id, a picture left alone in English, and a RawImage tag
    // on an object without that component, which logs instead of failing.
    engine::Template tmpl("Tags", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
        engine::GameObject* text = engine::GameObject::Create("Text", &root);
        text->AddComponent<engine::Text>();
        text->AddComponent<LangTag>()->id = 7;
        engine::GameObject* pic = engine::GameObject::Create("Pic", &root);
        pic->AddComponent<engine::Image>()->sprite = "flag";
        pic->AddComponent<LangTag>()->tp = LangTag::TagType::Image;
        engine::GameObject* broken = engine::GameObject::Create("Broken", &root);
        broken->AddComponent<LangTag>()->tp = LangTag::TagType::RawImage;
    });
    engine::GameObject* go = engine::Instantiate(tmpl);
    w.Step();  // tags apply when they start
    EXPECT_EQ(go->Find("Text")->GetComponent<engine::Text>()->text, "Seven");
    EXPECT_EQ(go->Find("Pic")->GetComponent<engine::Image>()->sprite, "flag") << "English keeps its picture";
    EXPECT_TRUE(w.Logged("LangTag rawImage is null"));
    // Even the tag with no target stays registered until its object is destroyed.
    EXPECT_EQ(Lang::langTags().size(), 3u);
    engine::DestroyImmediate(go);
    EXPECT_TRUE(Lang::langTags().empty());
}

}  // namespace
