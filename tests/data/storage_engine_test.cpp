// The per-record store on a small fixture record: policies, keyed setters,
// the list view, the login gate of uploads and JSON nulls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/data/assemble_db.h"
#include "src/data/db.h"
#include "tests/data/records_support.h"
#include "tests/support/world.h"

namespace probe_test {

// clang-format off
#define DC_FIELDS_IProbe(X) \
    X(int32_t, noneLocal, NoneLocal, 0, None, Local, Plain) \
    X(int32_t, noneRemote, NoneRemote, 0, None, Remote, Plain) \
    X(int32_t, saveLocal, SaveLocal, 0, Save, Local, Plain) \
    X(int32_t, saveRemote, SaveRemote, 0, Save, Remote, Plain) \
    X(int32_t, permanentLocal, PermanentLocal, 0, Permanent, Local, Plain) \
    X(int32_t, permanentRemote, PermanentRemote, 0, Permanent, Remote, Plain) \
    X(int32_t, bare, Bare, 0, NoAttribute, NoAttribute, Plain) \
    X(::DataCenter::DictIntInt, counts, Counts, {}, Save, Remote, Dict) \
    X(::DataCenter::ListInt, marks, Marks, {}, Save, Remote, List) \
    X(std::string, label, Label, "", Save, Remote, Plain) \
    X(int64_t, when, When, 0, Save, Remote, Stamp)
// clang-format on

class Probe;
// The macros build the record from the field list. A plain field gets a getter and a setter of one
// name, as in SaveLocal() and SaveLocal(2); counts and when also get keyed setters, and marks is
// reached through a list view.
class IProbe {
    DC_RECORD_DECLARE(IProbe, Probe, DC_FIELDS_IProbe)
};
// Adds nothing of its own; it is the concrete type handed to Create<Probe>().
class Probe : public IProbe {};

// Must be given the same field list as the declaration above, so that each declared member has its
// definition.
DC_RECORD_DEFINE(IProbe, DC_FIELDS_IProbe)

}  // namespace probe_test

namespace {

using probe_test::Probe;
using recordtest::DiskEntries;
using recordtest::Entry;

// Looks the store up on each call, because DiskEntries() drops the shared store and the next Get()
// opens the folder again. A kept reference would dangle.
engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

// Uses a registry of its own instead of the one behind DB, and points the queue at it. The servlet
// is declared before the queue that takes its address, and the world comes before both. The probe
// is a plain pointer that the fixture never frees.
struct Fixture {
    shelftest::World w;
    DataCenter::DataManager servlet;
    recordtest::PendingUploads queue{&servlet};
    Probe* probe = nullptr;

    Fixture() {
        servlet.bLogined = true;
        probe = servlet.Create<Probe>();
    }
};

// Runs each pairing of store policy and upload policy through two ways in, the property setter and
// Ass->Save(), and then through a local delete.
TEST(StorageEngine, PolicyMatrixThroughPropertyAndSave) {
    struct Case {
        const char* field;
        // The getter shares the setter's name; this pointer type selects the overload that takes a
        // value.
        void (Probe::*set)(int32_t);
        bool storedBySetter, queuedBySetter;
        bool storedBySave, queuedBySave;
        bool survivesDelete;
    };
    // The two ways in differ for noneRemote alone: its setter changes only memory, while Save()
    // queues the value without storing it. The bare field behaves like saveRemote.
    const Case cases[] = {
        {"noneLocal", &Probe::NoneLocal, false, false, false, false, false},
        {"noneRemote", &Probe::NoneRemote, false, false, false, true, false},
        {"saveLocal", &Probe::SaveLocal, true, false, true, false, false},
        {"saveRemote", &Probe::SaveRemote, true, true, true, true, false},
        {"permanentLocal", &Probe::PermanentLocal, true, false, true, false, true},
        {"permanentRemote", &Probe::PermanentRemote, true, true, true, true, true},
        {"bare", &Probe::Bare, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each row gets a fresh record and registry, so no queued change carries over from the row
        // before.
        Fixture f;
        const std::string key = std::string("Probe.") + c.field;

        (f.probe->*c.set)(5);
        EXPECT_EQ(Prefs().HasKey(key), c.storedBySetter);
        if (c.storedBySetter) {
            EXPECT_EQ(Prefs().GetInt(key, 0), 5);
        }
        EXPECT_EQ(f.queue.Lines(),
                  c.queuedBySetter ? std::vector<std::string>{key + "=5"} : std::vector<std::string>{});

        // Removes what the setter left behind; otherwise the checks on Save() could pass on the
        // setter's traces.
        Prefs().DeleteAll();
        f.queue.Clear();
        f.probe->Ass->Save(c.field, 5);
        EXPECT_EQ(Prefs().HasKey(key), c.storedBySave);
        EXPECT_EQ(f.queue.Lines(), c.queuedBySave ? std::vector<std::string>{key + "=5"} : std::vector<std::string>{});

        // A local delete removes the key even of a field the engine never stores.
        Prefs().SetInt(key, 5);
        f.probe->Ass->DelLocalData();
        // Only the two Permanent rows expect their key to remain.
        EXPECT_EQ(Prefs().HasKey(key), c.survivesDelete);
    }
}

TEST(StorageEngine, WholeRecordOperationsFollowTheStoreType) {
    Fixture f;
    f.probe->NoneLocal(1);
    f.probe->SaveLocal(2);
    f.probe->PermanentLocal(3);
    // The setters have already stored some of these values. Emptying the store means that whatever
    // is found below was written by WriteLocalData().
    Prefs().DeleteAll();

    f.probe->Ass->WriteLocalData();
    EXPECT_FALSE(Prefs().HasKey("Probe.noneLocal"));
    EXPECT_FALSE(Prefs().HasKey("Probe.noneRemote"));
    EXPECT_EQ(Prefs().GetInt("Probe.saveLocal", 0), 2);
    EXPECT_EQ(Prefs().GetInt("Probe.permanentLocal", 0), 3);
    // Fields never touched are written too, with their defaults: an empty dictionary as "{}" and a
    // timestamp as the text "0", not as an integer.
    EXPECT_EQ(Prefs().GetString("Probe.counts", ""), "{}");
    EXPECT_EQ(Prefs().GetString("Probe.when", ""), "0");

    // A read takes every stored field, None ones included.
    Prefs().SetInt("Probe.noneLocal", 9);
    Prefs().SetInt("Probe.saveLocal", 8);
    // Memory still holds 1 and 2 here, so 9 and 8 can only have come from the store.
    f.probe->Ass->ReadLocalData();
    EXPECT_EQ(f.probe->NoneLocal(), 9);
    EXPECT_EQ(f.probe->SaveLocal(), 8);

    // A reset restores defaults in memory and writes nothing.
    f.queue.Clear();
    f.probe->Ass->InitData();
    EXPECT_EQ(f.probe->SaveLocal(), 0);
    EXPECT_EQ(Prefs().GetInt("Probe.saveLocal", 0), 8);
    EXPECT_TRUE(f.queue.Empty());
    EXPECT_TRUE(f.w.Logged("AssembleDB<T> Add  sfield:saveLocal   key:saveLocal   alias:Probe.saveLocal"));
}

TEST(StorageEngine, KeyedSettersStoreTheWholeFieldAndQueueTheDottedKey) {
    Fixture f;
    f.probe->SetCounts(3, 1);
    EXPECT_EQ(f.queue.Lines(), (std::vector<std::string>{"Probe.counts.3=1"}));
    f.probe->SetCounts(3, 3);
    f.probe->SetCounts(4, 2);
    // The store receives the whole dictionary, while each upload line names a single entry.
    EXPECT_EQ(Prefs().GetString("Probe.counts", ""), R"({"3":3,"4":2})");
    // A later change of an entry replaces the earlier one.
    EXPECT_EQ(f.queue.Lines(), (std::vector<std::string>{"Probe.counts.3=3", "Probe.counts.4=2"}));

    // A timestamp's keyed setter stores the field as it is and uploads the
    // value under the dotted key.
    f.queue.Clear();
    f.probe->When(77);
    // Drops the line queued by When(77), so that only the keyed setter's line is left to check.
    f.queue.Clear();
    f.probe->SetWhen("x", 9);
    EXPECT_EQ(Prefs().GetString("Probe.when", ""), "77");
    EXPECT_EQ(f.queue.Lines(), (std::vector<std::string>{"Probe.when.x=9"}));

    // Keys naming no field change nothing.
    f.queue.Clear();
    // Tries both forms of key, dotted and plain, since either could name an unknown field.
    f.probe->Ass->Save("missing.3", 1);
    f.probe->Ass->Save("missing", 1);
    EXPECT_FALSE(Prefs().HasKey("Probe.missing"));
    EXPECT_TRUE(f.queue.Empty());
}

TEST(StorageEngine, ListViewSavesTheWholeListUnlessToldNot) {
    Fixture f;
    // With false as the second argument the item goes into the list in memory only, until a later
    // save writes the whole list.
    f.probe->Marks.Add(1, false);
    f.probe->Marks.Add(2, false);
    EXPECT_FALSE(Prefs().HasKey("Probe.marks"));
    EXPECT_TRUE(f.queue.Empty());

    f.probe->Marks.Save();
    EXPECT_EQ(Prefs().GetString("Probe.marks", ""), "[1,2]");
    EXPECT_EQ(f.queue.Lines(), (std::vector<std::string>{"Probe.marks=[1,2]"}));

    f.probe->Marks.Set(1, 7);
    // Set() takes an index but Remove() takes a value: [1,2] becomes [1,7], and removing the value
    // 1 leaves [7].
    f.probe->Marks.Remove(1);
    EXPECT_EQ(Prefs().GetString("Probe.marks", ""), "[7]");
    EXPECT_FALSE(f.probe->Marks.Contains(1));

    // Out of range: logged, nothing changes.
    auto logs = recordtest::CatchLogs();
    f.probe->Marks.RemoveAt(3);
    // The start is valid, but the range asks for two items and the list holds one. The call is
    // refused as a whole instead of removing the 7.
    f.probe->Marks.RemoveRange(0, 2);
    EXPECT_EQ(f.probe->Marks.Get(), (std::vector<int32_t>{7}));
    // One line for each refused call; the catcher was registered just before them.
    EXPECT_EQ(logs->lines.size(), 2u);

    // The indexer's setter always saves.
    f.probe->Marks.Add(5, false);
    // The list is [7,5] in memory and [7] in the store. Saving after the change writes both items,
    // so the unsaved one arrives as well.
    f.probe->Marks.SetItem(1, 6);
    EXPECT_EQ(Prefs().GetString("Probe.marks", ""), "[7,6]");
    EXPECT_EQ(f.probe->Marks[1], 6);

    // The view follows the field when a reset replaces the list.
    f.probe->InitData();
    EXPECT_EQ(f.probe->Marks.Count(), 0);
    f.probe->Marks.Add(4);
    EXPECT_EQ(Prefs().GetString("Probe.marks", ""), "[4]");
    EXPECT_EQ(f.probe->Marks.ToString(), "[4]");
}

TEST(StorageEngine, LoggedOutChangesAreStoredButNotQueued) {
    Fixture f;
    // The record already exists at this point, so the gate has to be checked when a change is
    // made, not when the record is created.
    f.servlet.bLogined = false;
    f.probe->SaveRemote(3);
    f.probe->SetCounts(1, 1);
    EXPECT_EQ(Prefs().GetInt("Probe.saveRemote", 0), 3);
    EXPECT_EQ(Prefs().GetString("Probe.counts", ""), R"({"1":1})");
    EXPECT_TRUE(f.queue.Empty());
}

// A server copy may carry null for a text: the record holds, stores and
// sends the empty text, never the word null.
TEST(StorageEngine, NullTextIsTheEmptyText) {
    Fixture f;
    f.probe->Label("old");
    // Gives the list a value that differs from its default, so that a kept field can be told from
    // a reset one.
    f.probe->Marks.Add(9);
    DataCenter::Json doc;
    ASSERT_TRUE(engine::json::Parse(R"({"label":null,"saveRemote":6,"counts":{"2":5},"marks":"oops"})", doc));
    f.probe->FromJson(doc);
    EXPECT_EQ(f.probe->Label(), "");
    EXPECT_EQ(f.probe->SaveRemote(), 6);
    EXPECT_EQ(f.probe->Counts().at(2), 5);
    EXPECT_EQ(f.probe->Marks.Get(), (std::vector<int32_t>{9}));  // a member of the wrong kind keeps the field

    f.probe->Ass->WriteLocalData();
    // Closes the shared store first, then reads the file directly, which also reveals the storage
    // class of each value.
    std::map<std::string, Entry> disk = DiskEntries(f.w.dataDir());
    // The kind is what matters: DiskEntries() turns a stored null into empty text too, but its
    // kind would be "null". A missing key would yield an empty kind and fail as well.
    EXPECT_EQ(disk["Probe.label"], (Entry{"text", ""}));
    // Members follow the order of the field list and include the None fields. The timestamp is a
    // number here, although the preference store keeps it as text.
    EXPECT_EQ(f.probe->ToJson().dump(),
              R"({"noneLocal":0,"noneRemote":0,"saveLocal":0,"saveRemote":6,"permanentLocal":0,"permanentRemote":0,)"
              R"("bare":0,"counts":{"2":5},"marks":[9],"label":"","when":0})");
}

}  // namespace
