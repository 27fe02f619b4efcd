/*
 * Builds a scene, steps it and turns what the listeners hear into lines of text that tests
 * compare. A test raises events on the fakes, the analytics components turn them into listener
 * calls, and each recorded call adds a line to the list behind Seen(). That list outlives a run,
 * so a test clears it itself. Destroying an AnalyticsRun acts as a quit; one run has to end before
 * the next begins, because the store, the time and the current scene are reached through static
 * calls.
 */
#pragma once
// Test support: analytics components in a real scene built from designer JSON, with the real
// player-prefs store in a fresh temporary folder, driven frame by frame; a stand-in game controller
// raises the level events; recording listeners keep what they receive.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/analytics/AnalyticsListeners.h"
#include "library/analytics/GameEventSources.h"
#include "library/analytics/RegisterAnalyticsComponents.h"
#include "library/monetization/DebugAdsManager.h"
#include "library/serialization/RegisterSerializationComponents.h"
#include "library/timers/TimerUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Time.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Tween.h"

namespace analytics_test {

// Stands in for the game's session controller.
class FakeGame : public engine::Component, public TazuLabs::Analytics::IGameLevelEvents {
public:
    // The getters hand out the members by reference, so a test that raises start reaches the same
    // event object that subscribers got through the interface.
    engine::Event<int>& GetLevelStartEvent() override { return start; }
    engine::Event<int>& GetLevelFailEvent() override { return fail; }
    engine::Event<int>& GetLevelRestartEvent() override { return restart; }
    engine::Event<int>& GetLevelCompletedEvent() override { return completed; }
    engine::Event<int> start, fail, restart, completed;
};

// What a recording listener saw: "<operation> <index> <event name> <ints as k=v,...>".
inline std::vector<std::string>& Seen() {
    // One list for the whole process, in call order. It is what lets a test check the order of
    // calls between different listeners.
    static std::vector<std::string> seen;
    return seen;
}

// Joins the entries in the map's own order, so an exact comparison also pins the order of the
// parameters. Floats, bools and strings in the bag do not show up here. The data must carry a
// parameters object, since the pointer is used without a test.
inline std::string Ints(const AnalyticsEventData& d) {
    std::string out;
    for (const auto& [k, v] : d.parameters->Ints())
        out += (out.empty() ? "" : ",") + k + "=" + std::to_string(v);
    return out;
}

// Stands in for the game's level manager.
class FakeLevels : public engine::Component, public TazuLabs::Analytics::ILevelOutcomeEvents {
public:
    engine::Event<int>& GetLevelUpEvent() override { return levelUp; }
    engine::Event<>& GetLevelFailedEvent() override { return failed; }
    engine::Event<int> levelUp;
    engine::Event<> failed;
};

// Writes ints, then floats, bools and strings, whatever order they were added in across types.
// Strings are quoted so that an empty one is still visible, as in FailReason=''.
inline std::string Bag(const AnalyticsEventData& d) {
    std::string out;
    auto add = [&](const std::string& k, const std::string& v) {
        out += (out.empty() ? "" : ",") + k + "=" + v;
    };
    for (const auto& [k, v] : d.parameters->Ints())
        add(k, std::to_string(v));
    for (const auto& [k, v] : d.parameters->Floats()) {
        char buf[32];
        // %g keeps six significant digits and drops trailing zeros, so the float 2.99f prints as
        // 2.99 and not as 2.990000.
        std::snprintf(buf, sizeof buf, "%g", v);
        add(k, buf);
    }
    for (const auto& [k, v] : d.parameters->Bools())
        add(k, v ? "true" : "false");
    for (const auto& [k, v] : d.parameters->Strings())
        add(k, "'" + v + "'");
    return out;
}

// Records every event of the other five topics: "<event name> <bag>" or "user <key>=<value>".
class RecordingListener : public engine::Component,
                          public ISessionAnalyticsListener,
                          public IAdsAnalyticsListener,
                          public IIAPAnalyticsListener,
                          public IUserAnalyticsListener,
                          public IGenericAnalyticsListener {
public:
    // The recorded line starts with the name inside the event data, not with the handler's name,
    // so two handlers given the same event name leave identical lines.
    void OnFirstRun(AnalyticsEventData d) override { Record(d); }
    void OnSessionDataUpdated(AnalyticsEventData d) override { Record(d); }
    void OnEntryEventHandler(AnalyticsEventData d) override { Record(d); }
    void OnExitEventHandler(AnalyticsEventData d) override { Record(d); }
    void OnInterstitialShown(AnalyticsEventData d) override { Record(d); }
    void OnInterstitialClosed(AnalyticsEventData d) override { Record(d); }
    void OnRvShown(AnalyticsEventData d) override { Record(d); }
    void OnRvCompleted(AnalyticsEventData d) override { Record(d); }
    // The purchase info is dropped; a test sees just what the dispatcher put into the bag.
    void OnIapPurchaseProcessed(TazuLabs::IAPPurchasingInfo, AnalyticsEventData d) override { Record(d); }
    void OnCustomEvent(AnalyticsEventData d) override { Record(d); }
    void OnUserDataIntUpdated(std::string k, int v) override { User(k, std::to_string(v)); }
    void OnUserDataFloatUpdated(std::string k, float v) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        User(k, buf);
    }
    void OnUserDataBoolUpdated(std::string k, bool v) override { User(k, v ? "true" : "false"); }
    void OnUserDataStringUpdated(std::string k, std::string v) override { User(k, "'" + v + "'"); }

private:
    // The space is written even when the bag is empty, so a bare event Plain is recorded as "Plain
    // " with a trailing space.
    static void Record(const AnalyticsEventData& d) { Seen().push_back(d.name + " " + Bag(d)); }
    static void User(const std::string& k, const std::string& v) { Seen().push_back("user " + k + "=" + v); }
};

class RecordingLevelListener : public engine::Component, public ILevelAnalyticsListener {
public:
    void OnLevelStart(int i, AnalyticsEventData d) override { Record("start", i, d); }
    void OnLevelFailed(int i, AnalyticsEventData d) override { Record("fail", i, d); }
    void OnLevelComplete(int i, AnalyticsEventData d) override { Record("complete", i, d); }

private:
    void Record(const char* op, int i, const AnalyticsEventData& d) {
        // The name in front tells apart several listeners of this type in one scene, as in "Level:
        // start 0 ..." and "After: start 0 ...".
        Seen().push_back(name() + ": " + op + " " + std::to_string(i) + " " + d.name + " " + Ints(d));
    }
};

class ThrowingLevelListener : public engine::Component, public ILevelAnalyticsListener {
public:
    // One handler throws a standard exception and the next a plain int, so a caller that catches
    // just std::exception would let the second one through.
    void OnLevelStart(int, AnalyticsEventData) override { throw std::runtime_error("service down"); }
    void OnLevelFailed(int, AnalyticsEventData) override { throw 42; }
    void OnLevelComplete(int, AnalyticsEventData) override {}
};

inline void RegisterTestComponents() {
    TazuLabs::Serialization::RegisterSerializationComponents();
    TazuLabs::Analytics::RegisterAnalyticsComponents();
    TazuLabs::RegisterMonetizationComponents();
    RegisterTimerComponents();
    // Each run calls this function, so the fakes are registered once. The lookup of FakeGame
    // answers for the whole group: a new fake belongs inside this block.
    if (!engine::ComponentRegistry::Find("FakeGame")) {
        engine::ComponentRegistry::Register<FakeLevels>("FakeLevels");
        engine::ComponentRegistry::Register<RecordingListener>("RecordingListener");
        engine::ComponentRegistry::Register<FakeGame>("FakeGame");
        engine::ComponentRegistry::Register<RecordingLevelListener>("RecordingLevelListener");
        engine::ComponentRegistry::Register<ThrowingLevelListener>("ThrowingLevelListener");
    }
}

// One run of a scene on a data folder (what a process start does), frame by frame.
class AnalyticsRun {
public:
    // The order matters: types are registered before the JSON that names them is loaded, and the
    // store is opened before loading because components read their saved values while the scene
    // loads. A test can therefore check restored values before the first Step.
    AnalyticsRun(const std::filesystem::path& folder, const std::string& sceneJson) {
        RegisterTestComponents();
        engine::Time::Reset();
        engine::Time::UseManualRealtime(true);
        engine::PlayerPrefs::Open(folder);
        scene = std::make_unique<engine::Scene>();
        scene->AddService<engine::TweenManager>();
        loop = std::make_unique<engine::FrameLoop>(*scene);
        engine::Scene::SetCurrent(scene.get());
        engine::LoadScene(*scene, *engine::AssetDatabase::Main().SceneFromText("analytics-test", sceneJson));
    }
    ~AnalyticsRun() {
        // The quit is announced while the scene and the store still exist, so components can save.
        // The loop goes before the scene it was built on, and the store is closed last.
        loop->NotifyQuit();
        loop.reset();
        scene.reset();
        engine::Scene::SetCurrent(nullptr);
        engine::PlayerPrefs::Close();
    }
    void Step(int frames = 1, float frameTime = 1.0f / 60) {
        for (int i = 0; i < frames; ++i)
            loop->Step(frameTime);
    }
    // Steps real time in frames of 1/60 s (the last one shorter).
    void Play(double seconds) {
        // Subtracting a float step from a double leaves a tiny rounding remainder. Without the
        // threshold that remainder could cost one extra, almost empty frame.
        while (seconds > 1e-9) {
            const float dt = static_cast<float>(std::min(seconds, 1.0 / 60));
            loop->Step(dt);
            seconds -= dt;
        }
    }
    // Throws when the object or the component is absent, so the test fails with the path in the
    // message instead of following a null pointer. The reference must not be used after the run is
    // gone.
    template <class T> T& At(const std::string& path) {
        engine::GameObject* go = scene->Find(path);
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (!c) throw std::runtime_error("no component at " + path);
        return *c;
    }

    // Declared before loop, so that if the constructor throws after creating both, the loop is
    // destroyed first.
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<engine::FrameLoop> loop;
};

} // namespace analytics_test
