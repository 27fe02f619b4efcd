// Registrations owned by scene objects are bound to the owner's id: a destroyed owner is never
// called again, whether or not it unsubscribed.
#include <gtest/gtest.h>

#include "platform/app/FrameLoop.h"
#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace engine;

namespace {

struct Listener : Component {
    int* calls = nullptr;
    int sum = 0;
    void On(int v) {
        ++*calls;
        sum += v; // touches the owner: a use after free shows under AddressSanitizer
    }
};

class OwnerBinding : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void Frame() { loop.Step(1.0f / 60); }
    Scene scene;
    FrameLoop loop{scene};
    Event<int> event;
    int calls = 0;
};

TEST_F(OwnerBinding, DestroyedSubscribersAreNeverCalled) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 100; ++i) {
        GameObject& go = scene.CreateObject("L" + std::to_string(i));
        auto& l = go.AddComponent<Listener>();
        l.calls = &calls;
        event.Subscribe(&l, &Listener::On);
        objects.push_back(&go);
    }
    event.Raise(1);
    EXPECT_EQ(calls, 100);
    for (GameObject* go : objects)
        scene.Destroy(go); // none of them unsubscribes
    Frame();               // enough deaths that the scene frees their memory
    calls = 0;
    event.Raise(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(event.SubscriberCount(), 0u); // dead entries are dropped
}

TEST_F(OwnerBinding, OwnerReadsAbsentFromItsDestroyOn) {
    auto& l = scene.CreateObject("L").AddComponent<Listener>();
    l.calls = &calls;
    event.Subscribe(&l, &Listener::On);
    scene.Destroy(&l.gameObject());
    event.Raise(1); // the object is still allocated until the end of the frame, but reads as absent
    EXPECT_EQ(calls, 0);
    Frame();
    event.Raise(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(OwnerBinding, UnsubscribeMatchesByOwnerIdentity) {
    auto& a = scene.CreateObject("A").AddComponent<Listener>();
    auto& b = scene.CreateObject("B").AddComponent<Listener>();
    a.calls = b.calls = &calls;
    event.Subscribe(&a, &Listener::On);
    event.Subscribe(&b, &Listener::On);
    event.Unsubscribe(&a, &Listener::On); // the "remove, then add" pattern keeps working
    event.Subscribe(&a, &Listener::On);
    event.Raise(1);
    EXPECT_EQ(calls, 2);
    event.UnsubscribeOwner(&b);
    event.Raise(1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(a.sum, 2);
}

TEST_F(OwnerBinding, CallableOwnedByAComponentDiesWithIt) {
    auto& l = scene.CreateObject("L").AddComponent<Listener>();
    event.Subscribe(&l, [this](int) { ++calls; });
    event.Raise(1);
    scene.Destroy(&l.gameObject());
    Frame();
    event.Raise(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(OwnerBinding, OwnerDestroyedWhileRaisingIsSkippedByThatRaise) {
    // A subscriber that destroys the object above another's owner during a raise: unlike an
    // unsubscription, the raise in progress does not reach the destroyed one.
    GameObject& parent = scene.CreateObject("P");
    auto& victim = scene.CreateObject("V", &parent.transform()).AddComponent<Listener>();
    victim.calls = &calls;
    event.Subscribe(nullptr, [&](int) { scene.Destroy(&parent); });
    event.Subscribe(&victim, &Listener::On);
    event.Raise(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(event.SubscriberCount(), 1u);
    Frame();
    event.Raise(1);
    EXPECT_EQ(calls, 0);
}

} // namespace
