// The scene's per-type lists: they hold exactly the active, enabled components of their type, in
// creation order, through enabling, activation, re-parenting, construction batches and destruction.
#include <gtest/gtest.h>

#include "platform/core/Assert.h"
#include "platform/scene/Scene.h"

using namespace engine;
using Names = std::vector<std::string>;

namespace {

struct Shown : Component {
    Shown() { ListInScene<Shown>(); }
};
// In its own list and in its base's.
struct Marked : Shown {
    Marked() { ListInScene<Marked>(); }
};
struct Unlisted : Component {};

template <class T> Names NamesOf(const Scene& scene) {
    Names out;
    for (T* t : scene.Listed<T>())
        out.push_back(t->name());
    return out;
}

// What a full scan finds: active, enabled, not being destroyed, in creation order.
template <class T> Names ScannedNames(const Scene& scene) {
    Names out;
    for (T* t : scene.FindObjectsOfType<T>())
        if (t->Enabled()) out.push_back(t->name());
    return out;
}

class ComponentListTest : public ::testing::Test {
protected:
    Shown& Add(const std::string& name, Transform* parent = nullptr) {
        return scene.CreateObject(name, parent).AddComponent<Shown>();
    }
    void ExpectListed(const Names& names) {
        EXPECT_EQ(NamesOf<Shown>(scene), names);
        EXPECT_EQ(ScannedNames<Shown>(scene), names) << "the list and a scan disagree";
    }
    Scene scene;
};

TEST_F(ComponentListTest, FollowsEnablingActivationAndReparentingInCreationOrder) {
    Shown& a = Add("a");
    Shown& b = Add("b");
    Shown& c = Add("c", &b.transform());
    scene.CreateObject("plain").AddComponent<Unlisted>();
    ExpectListed({"a", "b", "c"});

    a.SetEnabled(false);
    ExpectListed({"b", "c"});
    a.SetEnabled(true); // back in its creation place, not at the end
    ExpectListed({"a", "b", "c"});

    b.gameObject().SetActive(false); // the child goes with its parent
    ExpectListed({"a"});
    c.SetEnabled(false);
    b.gameObject().SetActive(true);
    ExpectListed({"a", "b"});
    c.SetEnabled(true);

    GameObject& off = scene.CreateObject("off");
    off.SetActive(false);
    a.transform().SetParent(&off.transform()); // under an inactive parent: disabled with it
    ExpectListed({"b", "c"});
    a.transform().SetParent(nullptr);
    ExpectListed({"a", "b", "c"});
}

TEST_F(ComponentListTest, DestroyedComponentsReadAbsentAtOnceAndLeaveAtTheEndOfTheFrame) {
    Shown& a = Add("a");
    Shown& b = Add("b");
    Add("child", &b.transform());
    Add("c");
    scene.Destroy(&a);
    scene.Destroy(&b.gameObject());
    // Marked this frame, the child with its parent: skipped at once, as by a scan.
    ExpectListed({"c"});
    scene.RunEndOfFrame();
    ExpectListed({"c"});
    Add("d");
    ExpectListed({"c", "d"});
}

TEST_F(ComponentListTest, ConstructionBatchListsItsComponentsWhenTheyAwake) {
    scene.BeginConstruction();
    GameObject& root = scene.CreateObject("root");
    root.AddComponent<Shown>();
    scene.CreateObject("leaf", &root.transform()).AddComponent<Shown>();
    EXPECT_TRUE(scene.Listed<Shown>().empty()); // not awake yet: not drawn, not found by systems
    scene.EndConstruction();
    ExpectListed({"root", "leaf"});
}

TEST_F(ComponentListTest, DerivedTypeIsInItsOwnListAndItsBases) {
    Add("a");
    scene.CreateObject("m").AddComponent<Marked>();
    Add("b");
    EXPECT_EQ(NamesOf<Shown>(scene), (Names{"a", "m", "b"}));
    EXPECT_EQ(NamesOf<Marked>(scene), (Names{"m"}));
    EXPECT_EQ(scene.Listed<Marked>().First()->name(), "m");
    EXPECT_TRUE(scene.Listed<Unlisted>().empty());
}

TEST_F(ComponentListTest, ListsBelongToTheirScene) {
    Scene other;
    Add("here");
    other.CreateObject("there").AddComponent<Shown>();
    EXPECT_EQ(NamesOf<Shown>(scene), (Names{"here"}));
    EXPECT_EQ(NamesOf<Shown>(other), (Names{"there"}));
}

TEST(ComponentListDeathTest, ChangingAListWhileIteratingItStops) {
    if (!SR_ASSERTS_ENABLED) GTEST_SKIP() << "assertions are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Scene scene;
    scene.CreateObject("a").AddComponent<Shown>();
    scene.CreateObject("b").AddComponent<Shown>();
    auto disableAll = [&] {
        for (Shown* s : scene.Listed<Shown>())
            s->SetEnabled(false);
    };
    EXPECT_DEATH(disableAll(), "while its list was iterated; iterate over ToVector\\(\\) instead");
    for (Shown* s : scene.Listed<Shown>().ToVector())
        s->SetEnabled(false);
    EXPECT_TRUE(scene.Listed<Shown>().empty());
}

} // namespace
