#include <gtest/gtest.h>

#include <vector>

#include "library/utilities/InjectField.h"
#include "library/utilities/ReflectionUtils.h"
#include "platform/scene/Scene.h"

namespace R = TazuLabs::Tools::Extensions::ReflectionUtils;
namespace F = TazuLabs::Tools::FieldInjection;

namespace {

template <class T> struct IListener {};
struct Listener : IListener<int> {};
struct Plain {};

static_assert(R::ImplementsGenericInterface<Listener, IListener>);
static_assert(!R::ImplementsGenericInterface<Plain, IListener>);

struct Health : engine::Component {};
struct Gun : engine::Component {};

TEST(ReflectionUtils, ComponentToListKeepsPositions) {
    engine::Scene scene;
    auto& go = scene.CreateObject("x");
    engine::Component* items[] = {&go.AddComponent<Health>(), &go.AddComponent<Gun>()};
    const auto healths = R::ComponentToList<Health>(std::span<engine::Component* const>(items));
    ASSERT_EQ(healths.size(), 2u);
    EXPECT_NE(healths[0], nullptr);
    EXPECT_EQ(healths[1], nullptr);
}

TEST(FieldInjection, SearchesWhereTheMarkerSays) {
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    auto& root = scene.CreateObject("root");
    auto& mid = scene.CreateObject("mid", &root.transform());
    auto& leaf = scene.CreateObject("leaf", &mid.transform());
    auto& owner = mid.AddComponent<Gun>();
    auto& childHealth = leaf.AddComponent<Health>();
    auto& other = scene.CreateObject("other");
    auto& sceneGun = other.AddComponent<Gun>();
    EXPECT_EQ(F::FindForInjection<Health>(owner, {F::From::Self}), nullptr);
    EXPECT_EQ(F::FindForInjection<Health>(owner, {F::From::Children}), &childHealth);
    leaf.SetActive(false);
    EXPECT_EQ(F::FindForInjection<Health>(owner, {F::From::Children, true}), nullptr); // active only
    EXPECT_EQ(F::FindForInjection<Health>(owner, {F::From::Root}), &childHealth);
    EXPECT_EQ(F::FindForInjection<Gun>(owner, {F::From::Parent}), &owner);
    EXPECT_EQ(F::FindForInjection<Gun>(leaf.GetComponent<Health>()->gameObject().AddComponent<Health>(),
                                       {F::From::Scene}),
              &owner);
    (void)sceneGun;
    engine::Scene::SetCurrent(nullptr);
}

} // namespace
