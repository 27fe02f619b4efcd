/*
 * Checks components that keep their fields in one text record per key in PlayerPrefs. A
 * SerializationEventsCaller on the same object starts the load when the object wakes; the load
 * splits the record into names and values and hands them to the fields listed in
 * VisitPlayerPrefsValues. A SerializationCenter saves and loads for the whole scene, and
 * WaitForLoading holds a coroutine until the given components, or the centre, have loaded. Events
 * raised before the first frame wait for it and later ones go out at once, so the calls to Frame
 * are part of what is tested.
 */
#include <gtest/gtest.h>

#include "library/serialization/SerializableComponentBase.h"
#include "library/serialization/SerializationCenter.h"
#include "library/serialization/SerializationEventsCaller.h"
#include "library/serialization/Serializer.h"
#include "library/serialization/WaitForLoading.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/scene/Scene.h"

using namespace TazuLabs::Serialization;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace saved_test {
// In a named namespace because the failure test expects the full type name 'saved_test::Mood' in
// the message.
enum class Mood { Happy, Sad };
}

namespace {

// A saved component with one field of several kinds.
class SavedThing : public engine::Component, public SerializableComponentBase {
public:
    explicit SavedThing(std::string key, bool loadOnAwake = true)
        : SerializableComponentBase(Settings(std::move(key), loadOnAwake)) {}

    // The defaults matter: they are what a first run must keep, and the tests load different
    // values to tell a restored field from an untouched one.
    int _count = 5;
    bool _flag = false;
    std::optional<std::string> _label = "start";
    float _ratio = 0.5f;
    std::vector<int> _list{1, 2};

protected:
    // The order here is the order of the values in a saved record and of assignment during a load,
    // which decides what is already changed when a value fails.
    void VisitPlayerPrefsValues(PlayerPrefsValueVisitor& v) override {
        TAZULABS_PLAYER_PREFS_VALUE(v, _count);
        TAZULABS_PLAYER_PREFS_VALUE(v, _flag);
        TAZULABS_PLAYER_PREFS_VALUE(v, _label, PlayerPrefsValueAttribute{"_name"});
        TAZULABS_PLAYER_PREFS_VALUE(v, _ratio);
        TAZULABS_PLAYER_PREFS_VALUE(v, _list);
    }
};

class MoodThing : public engine::Component, public SerializableComponentBase {
public:
    // An enum is no supported field kind. This compiles, and the error comes when the field is
    // visited by a save or a load.
    MoodThing() : SerializableComponentBase(Settings("mood")) {}
    saved_test::Mood _mood = saved_test::Mood::Happy;

protected:
    void VisitPlayerPrefsValues(PlayerPrefsValueVisitor& v) override {
        TAZULABS_PLAYER_PREFS_VALUE(v, _mood);
    }
};

// Counts the load and save events of a saved component, subscribing when it is created.
class Listener : public engine::Component {
public:
    // The pointer is used in Awake, so the target has to exist by then. Subscribing in Awake is
    // early enough for events that wait for the first frame.
    explicit Listener(ISerializableComponent* target) : _target(target) {}
    void Awake() override {
        _target->LoadEvent().Subscribe(static_cast<const void*>(this),
                                       engine::Event<>::Handler([this] { ++loads; }));
        _target->SaveEvent().Subscribe(static_cast<const void*>(this),
                                       engine::Event<>::Handler([this] { ++saves; }));
    }
    int loads = 0;
    int saves = 0;

private:
    ISerializableComponent* _target;
};

class SavedComponents : public ::testing::Test {
protected:
    SavedComponents() {
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
    }
    ~SavedComponents() override { engine::Scene::SetCurrent(nullptr); }

    void Frame() { loop.Step(1.0f / 60); }

    // Builds an object the way a scene load does: every component attached, then Awake in order.
    template <class T, class... A> T& Build(const char* name, A&&... args) {
        scene.BeginConstruction();
        engine::GameObject& go = scene.CreateObject(name);
        T& thing = go.AddComponent<T>(std::forward<A>(args)...);
        // Without the caller the component would stay unloaded, since nothing else here starts the
        // load on awake.
        go.AddComponent<SerializationEventsCaller>();
        scene.EndConstruction();
        return thing;
    }

    testing_support::OpenStore store;
    engine::Scene scene;
    engine::FrameLoop loop{scene};
};

TEST_F(SavedComponents, AFirstRunKeepsDefaultsAndReportsTheLoadOnceOnTheFirstFrame) {
    scene.BeginConstruction();
    engine::GameObject& go = scene.CreateObject("Saved");
    auto& thing = go.AddComponent<SavedThing>("thing");
    auto& early = go.AddComponent<Listener>(&thing);
    go.AddComponent<SerializationEventsCaller>();
    scene.EndConstruction();

    // No record exists under the key, which still counts as loaded; the fields keep their
    // defaults.
    EXPECT_TRUE(thing.IsLoaded());
    EXPECT_EQ(thing._count, 5);
    EXPECT_EQ(early.loads, 0); // deferred until the first frame
    Frame();
    EXPECT_EQ(early.loads, 1);
    Frame();
    EXPECT_EQ(early.loads, 1);

    int late = 0;
    thing.LoadEvent().Subscribe(nullptr, [&] { ++late; });
    thing.Load(); // after the first frame: reported at once
    EXPECT_EQ(early.loads, 2);
    EXPECT_EQ(late, 1);
    thing.Save();
    EXPECT_EQ(early.saves, 1);
}

TEST_F(SavedComponents, ASaveBeforeTheFirstFrameIsReportedOnIt) {
    scene.BeginConstruction();
    engine::GameObject& go = scene.CreateObject("Saved");
    auto& thing = go.AddComponent<SavedThing>("thing", false);
    auto& listener = go.AddComponent<Listener>(&thing);
    go.AddComponent<SerializationEventsCaller>();
    scene.EndConstruction();
    EXPECT_FALSE(thing.IsLoaded()); // LoadOnAwake off
    thing.Save(false);
    EXPECT_EQ(listener.saves, 0);
    Frame();
    EXPECT_EQ(listener.saves, 1);
    EXPECT_EQ(listener.loads, 0);
}

TEST_F(SavedComponents, SaveWritesTheRecordAndLoadRestoresEveryFieldIncludingNil) {
    auto& thing = Build<SavedThing>("A", "thing");
    thing._count = 7;
    thing._flag = true;
    thing._label.reset();
    thing._ratio = 0.25f;
    thing._list = {3, 4};
    thing.Save();
    // Each field is stored as name!value; with True or False for a flag, Nil for an empty
    // optional, seven decimals for a float and # between list items.
    EXPECT_EQ(PlayerPrefs::GetString("thing"), "_count!7;_flag!True;_label!Nil;_ratio!0.2500000;_list!3#4;");
    store.Reopen(); // Save(true) reached the disk

    // A second object with the same key loads on awake. Each saved value differs from its default,
    // so a field that was skipped would show.
    auto& copy = Build<SavedThing>("B", "thing");
    EXPECT_EQ(copy._count, 7);
    EXPECT_TRUE(copy._flag);
    EXPECT_EQ(copy._label, std::nullopt);
    EXPECT_EQ(copy._ratio, 0.25f);
    EXPECT_EQ(copy._list, (std::vector<int>{3, 4}));
}

TEST_F(SavedComponents, SaveWithoutUpdateStorageLeavesTheDiskAlone) {
    auto& thing = Build<SavedThing>("A", "thing");
    thing.Save(false);
    // Saved means written to PlayerPrefs in memory; the query below reads the store file itself
    // and finds no row yet.
    EXPECT_TRUE(thing.IsSaved());
    PlayerPrefs::WaitForWrites(); // nothing was asked for
    EXPECT_EQ(testing_support::QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "0");
    thing.Save(true);
    EXPECT_TRUE(PlayerPrefs::WaitForWrites()); // the write it asked for (done by the store's writer)
    EXPECT_EQ(testing_support::QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "1");
}

TEST_F(SavedComponents, UnknownNamesAreIgnoredAndMissingFieldsKeepTheirValues) {
    PlayerPrefs::SetString("thing", "_unknown!x;_count!9;");
    auto& thing = Build<SavedThing>("A", "thing");
    EXPECT_TRUE(thing.IsLoaded());
    EXPECT_EQ(thing._count, 9);
    EXPECT_EQ(thing._label, "start");
    EXPECT_EQ(thing._list, (std::vector<int>{1, 2}));
}

TEST_F(SavedComponents, AnEmptyTextValueLoadsAsTheEmptyText) {
    // Empty text is not the same as Nil, which would load as no label at all. For the list, empty
    // text means no items, not one blank item.
    PlayerPrefs::SetString("thing", "_label!;_list!;");
    auto& thing = Build<SavedThing>("A", "thing");
    EXPECT_EQ(thing._label, std::optional<std::string>(""));
    EXPECT_TRUE(thing._list.empty());
}

TEST_F(SavedComponents, AnUnreadableRecordChangesNoFieldAndIsKeptAside) {
    // The first repeats a name and the second has an entry without '!'. Both are found while the
    // record is split, before a field is assigned, so _count stays 5 although _count!1 can be
    // read.
    for (const char* record : {"_count!1;_count!2;", "_count!1;_flag;"}) {
        PlayerPrefs::SetString("thing", record);
        // Loading on awake is off so that the exception reaches the test from Load and is not
        // caught and logged during creation.
        auto& thing = Build<SavedThing>("A", "thing", false);
        try {
            thing.Load();
            ADD_FAILURE() << "no error for " << record;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("under the key 'thing'"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(thing.IsLoaded());
        EXPECT_EQ(thing._count, 5);
        EXPECT_EQ(PlayerPrefs::GetString("thing.unreadable"), record);
        thing.Save(); // the next save replaces the record, the copy stays
        EXPECT_EQ(PlayerPrefs::GetString("thing.unreadable"), record);
    }
}

TEST_F(SavedComponents, ABadValueStopsTheLoadAfterTheFieldsBeforeIt) {
    // The record splits well, so the problem shows only when _flag is converted. By then _count is
    // 3, and _ratio is never reached and stays 0.5.
    PlayerPrefs::SetString("thing", "_count!3;_flag!maybe;_ratio!0.75;");
    auto& thing = Build<SavedThing>("A", "thing", false);
    EXPECT_THROW(thing.Load(), FormatException);
    EXPECT_EQ(thing._count, 3);
    EXPECT_FALSE(thing._flag);
    EXPECT_EQ(thing._ratio, 0.5f);
    EXPECT_FALSE(thing.IsLoaded());

    PlayerPrefs::SetString("thing", "_count!99999999999;");
    EXPECT_THROW(thing.Load(), OverflowException);

    LogCapture log; // a float that does not parse only logs and reads 0
    PlayerPrefs::SetString("thing", "_ratio!abc;");
    thing.Load();
    EXPECT_TRUE(thing.IsLoaded());
    EXPECT_EQ(thing._ratio, 0.0f);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Can't parse float from value: 'abc'"));
}

TEST_F(SavedComponents, AnUnsupportedFieldKindFailsOnSaveAndOnLoad) {
    scene.CreateObject("M").AddComponent<MoodThing>();
    auto* mood = scene.FindObjectOfType<MoodThing>();
    const std::string message = "Type 'saved_test::Mood' is not supported.";
    try {
        mood->Save();
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_EQ(e.what(), message);
    }
    PlayerPrefs::SetString("mood", "_mood!Sad;");
    EXPECT_THROW(mood->Load(), NotSupportedException);
    EXPECT_FALSE(mood->IsSaved());
    EXPECT_FALSE(mood->IsLoaded());
}

TEST_F(SavedComponents, AFailingAwakeStopsTheRestOfTheObjectAndIsLogged) {
    PlayerPrefs::SetString("first", "broken");
    LogCapture log;
    scene.BeginConstruction();
    engine::GameObject& go = scene.CreateObject("Pair");
    auto& first = go.AddComponent<SavedThing>("first");
    // It has no record and would load by itself without trouble; it stays unloaded because the
    // first component's failure ends the pass over this object.
    auto& second = go.AddComponent<SavedThing>("second");
    go.AddComponent<SerializationEventsCaller>();
    scene.EndConstruction();
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "SerializationAwake on 'Pair' failed"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "'broken' has no '!'"));
}

TEST_F(SavedComponents, CallEventIgnoresOtherNames) {
    auto& thing = Build<SavedThing>("A", "thing", false);
    thing.gameObject().GetComponent<SerializationEventsCaller>()->CallEvent("OnSomethingElse");
    EXPECT_FALSE(thing.IsLoaded());
    thing.gameObject().GetComponent<SerializationEventsCaller>()->CallEvent("SerializationAwake");
    EXPECT_FALSE(thing.IsLoaded()); // LoadOnAwake is off
}

// ---- the centre ----

TEST_F(SavedComponents, SaveAllWritesEveryRecordAndFlushesOnce) {
    auto& a = Build<SavedThing>("A", "a");
    auto& b = Build<SavedThing>("B", "b");
    b.gameObject().SetActive(false); // inactive objects count too
    auto& center = scene.CreateObject("Center").AddComponent<SerializationCenter>();
    a._count = 1;
    b._count = 2;
    // Passing false keeps the records in memory, so the file still has no rows; true then writes
    // one row for each of the two keys.
    center.SaveAll(false);
    EXPECT_EQ(PlayerPrefs::GetString("b"), "_count!2;_flag!False;_label!start;_ratio!0.5000000;_list!1#2;");
    EXPECT_EQ(testing_support::QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "0");
    center.SaveAll(true);
    EXPECT_TRUE(PlayerPrefs::WaitForWrites());
    EXPECT_EQ(testing_support::QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "2");
    EXPECT_TRUE(a.IsSaved());
    EXPECT_TRUE(b.IsSaved());
    EXPECT_TRUE(center.IsSavedAll());
}

TEST_F(SavedComponents, LoadAllEventsAreDeferredToTheCentresFirstFrame) {
    auto& center = scene.CreateObject("Center").AddComponent<SerializationCenter>();
    auto& thing = Build<SavedThing>("A", "thing", false);
    int loads = 0;
    center.LoadAllEvent().Subscribe(nullptr, [&] { ++loads; });
    // The components and the centre's own state change at once; just the event is held until the
    // frame.
    center.LoadAll();
    EXPECT_TRUE(thing.IsLoaded());
    EXPECT_TRUE(center.IsLoadedAll());
    EXPECT_EQ(loads, 0);
    Frame();
    EXPECT_EQ(loads, 1);
    center.LoadAll();
    EXPECT_EQ(loads, 2);
}

TEST_F(SavedComponents, ASecondCentreDestroysItselfAndTheFirstKeepsItsState) {
    auto& first = scene.CreateObject("First").AddComponent<SerializationCenter>();
    // Called before a frame, so its event is still waiting when the second centre appears. One
    // event after the frame shows that it was neither lost nor sent twice.
    first.LoadAll();
    int loads = 0;
    first.LoadAllEvent().Subscribe(nullptr, [&] { ++loads; });
    scene.CreateObject("Second").AddComponent<SerializationCenter>();
    Frame();
    EXPECT_EQ(scene.FindObjectsOfType<SerializationCenter>(true).size(), 1u);
    EXPECT_EQ(scene.Find("Second"), nullptr);
    EXPECT_EQ(SerializationCenter::Instance(), &first);
    EXPECT_TRUE(first.IsLoadedAll());
    EXPECT_EQ(loads, 1);
}

// ---- waiting for loads ----

class Waiter : public engine::Component {
public:
    std::vector<ISerializableComponent*> targets;
    bool done = false;
    // Start runs in a later frame than AddComponent, which leaves the tests time to fill targets
    // first. An empty list makes the routine wait for the centre.
    void Start() override { StartCoroutine(Wait()); }

private:
    engine::Coroutine Wait() {
        co_await WaitForLoading(targets);
        done = true;
    }
};

TEST_F(SavedComponents, WaitForLoadingHoldsARoutineUntilTheComponentsLoad) {
    auto& thing = Build<SavedThing>("A", "thing", false);
    auto& waiter = scene.CreateObject("W").AddComponent<Waiter>();
    waiter.targets = {&thing};
    Frame();
    Frame();
    EXPECT_FALSE(waiter.done);
    thing.Load();
    // The wait is looked at again when a frame runs, so Load is followed by one.
    Frame();
    EXPECT_TRUE(waiter.done);
}

TEST_F(SavedComponents, WaitForLoadingWithNoListWaitsForTheCentre) {
    // The constructor itself throws when there is no centre. The inner catch checks the text and
    // throws again so that EXPECT_THROW can check the type.
    EXPECT_THROW(
        {
            try {
                WaitForLoading wait;
            } catch (const MissingComponentException& e) {
                EXPECT_STREQ(e.what(), "Serialization Center Was Not Found");
                throw;
            }
        },
        MissingComponentException);
    auto& center = scene.CreateObject("Center").AddComponent<SerializationCenter>();
    auto& waiter = scene.CreateObject("W").AddComponent<Waiter>();
    Frame();
    EXPECT_FALSE(waiter.done);
    center.LoadAll();
    Frame();
    EXPECT_TRUE(waiter.done);
}

TEST_F(SavedComponents, WaitForLoadingGoesOnAtOnceWhenAllIsLoaded) {
    auto& thing = Build<SavedThing>("A", "thing");
    EXPECT_FALSE(WaitForLoading({&thing}).KeepWaiting());
    auto& waiter = scene.CreateObject("W").AddComponent<Waiter>();
    waiter.targets = {&thing};
    Frame(); // Start runs the routine, which does not wait
    EXPECT_TRUE(waiter.done);
}

} // namespace
