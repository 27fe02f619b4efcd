// The catchable body and its slowing down, the highlighter's flash, the target pointer and the
// ray-box crossing it is placed by.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/enemies/DynamicFrictionController.h"
#include "game/enemies/QuadraticDrag.h"
#include "game/presentation/RadarManager.h"
#include "game/presentation/RendererHighlighter.h"
#include "game/support/SetField.h"
#include "platform/core/Screen.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

using namespace spine_test;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the tests do not share this folder
// object, and it outlives the session that each test creates as a local.
class Body : public ::testing::Test {
protected:
    TempFolder data{"body"};
};

TEST_F(Body, AGrabMakesTheBodyWeightlessAndTheThrowRestoresItsCreationSettings) {
    CombatSession s(data.Path());
    // The last argument skips the settling frames, so the settings read below are those the body
    // has before any frame has run with this enemy.
    engine::GameObject& enemy = s.SpawnEnemy(0, 6, 0, false);
    engine::Rigidbody& body = *Get<Catchable>(enemy).Body();
    // The template's settings, read when the Catchable was created.
    const float mass = body.Mass(), drag = body.Drag();
    const auto constraints = body.Constraints();
    ASSERT_TRUE(body.UseGravity());
    // Changes after creation are not what a throw restores.
    body.SetMass(3);
    auto& catchable = Get<Catchable>(enemy);
    int caught = 0, thrown = 0;
    auto c1 = catchable.CaughtEvent.Connect([&] { ++caught; });
    auto c2 = catchable.ThrowEvent.Connect([&] { ++thrown; });
    catchable.Catch();
    EXPECT_TRUE(catchable.IsCaught());
    EXPECT_EQ(body.Mass(), engine::Rigidbody::MinimumMass);
    EXPECT_EQ(body.Drag(), 0);
    EXPECT_EQ(body.Constraints(), engine::RigidbodyConstraints::None);
    EXPECT_FALSE(body.UseGravity());
    catchable.Throw({0, 0, 1}, 4);
    EXPECT_FALSE(catchable.IsCaught());
    EXPECT_TRUE(catchable.IsThrown());
    // Had the grab saved the settings itself, the 3 set just before it would come back here
    // instead of the creation mass.
    EXPECT_EQ(body.Mass(), mass);
    EXPECT_EQ(body.Drag(), drag);
    EXPECT_EQ(body.Constraints(), constraints);
    EXPECT_TRUE(body.UseGravity());
    // An impulse changes the velocity by impulse over mass, so this also shows that the creation
    // mass is back before the push is applied. No frame has run since the throw, so neither drag
    // nor gravity has altered the value.
    EXPECT_NEAR(body.Velocity().z, 4 / mass, 1e-4f); // the impulse
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(thrown, 1);
    catchable.Reset();
    EXPECT_FALSE(catchable.IsThrown());
}

TEST_F(Body, AThrownBodySlowsUnderRisingDragForASecondThenStandsStill) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 4, 0);
    engine::Rigidbody& body = *Get<Catchable>(enemy).Body();
    const float initialDrag = body.Drag();
    Get<Catchable>(enemy).Catch();
    Get<Catchable>(enemy).Throw({0, 0, 1}, 3);
    s.StepSeconds(0.5f);
    // The halfway reading is bounded on both sides: the lower bound shows that the drag has
    // clearly risen, the upper one that it has not shot up at once.
    EXPECT_GT(body.Drag(), initialDrag + 1);
    EXPECT_LT(body.Drag(), 5);
    EXPECT_TRUE(Get<DynamicFrictionController>(enemy).IsSlowingDown());
    // 0.5 + 0.55 s is just past the one second of slowing down, so the body is read before gravity
    // can build up much new speed.
    s.StepSeconds(0.55f);
    EXPECT_FALSE(Get<DynamicFrictionController>(enemy).IsSlowingDown());
    EXPECT_EQ(body.Drag(), initialDrag);
    EXPECT_LT(engine::Magnitude(body.Velocity()), 0.2f); // stopped dead (gravity's step since)
}

TEST_F(Body, QuadraticDragPullsAgainstTheMotionWithTheSquareOfTheSpeed) {
    // The size is the coefficient times the speed squared, 0.5 x 2 x 2 = 2, and the sign is
    // against the motion.
    EXPECT_EQ(QuadraticDrag::DragAcceleration({2, 0, 0}, 0.5f), engine::Vector3(-2, 0, 0));
    // A body at rest has no direction to pull against; a NaN from normalising a zero length would
    // fail this comparison.
    EXPECT_EQ(QuadraticDrag::DragAcceleration({0, 0, 0}, 0.5f), engine::Vector3(0));
    CombatSession s(data.Path());
    engine::GameObject& go = s.Scene().CreateObject("Drifter");
    go.transform().SetPosition({0, 20, 30});
    auto& body = go.AddComponent<engine::Rigidbody>();
    // A fall would add to the speed that gets squared, so gravity has to be off for the speed to
    // stay at 2.
    body.SetUseGravity(false);
    go.AddComponent<QuadraticDrag>();
    s.Step();
    body.SetVelocity({0, 0, -2});
    s.Scene().Service<engine::PhysicsWorld>().Step(0.02f); // no component step: velocity stays
    const float before = body.Velocity().z;
    s.Step(1, 0.02f);
    // No coefficient is set, so the component's own default has to act as 0.5: 0.5 x 2 x 2 = 2,
    // which over 0.02 s gives 0.04. The change is positive because the body moves towards -z.
    EXPECT_NEAR(body.Velocity().z - before, 2 * 0.02f, 2e-3f);
}

TEST_F(Body, AFlashPulsesTheEmissionThereAndBackAndIgnoresHitsMeanwhile) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 6);
    auto& highlighter = *enemy.GetComponentInChildren<RendererHighlighter>();
    auto* renderer = enemy.GetComponentInChildren<engine::MeshRenderer>();
    ASSERT_TRUE(renderer);
    highlighter.Highlight();
    EXPECT_TRUE(renderer->GetMaterial().IsKeywordEnabled("_EMISSION"));
    s.Step(6); // 0.1 s: at the peak
    EXPECT_GT(renderer->GetMaterial().GetColor("_EmissionColor").r, 0.8f);
    highlighter.Highlight(); // ignored: the flash neither restarts nor lasts longer
    // 13 frames have now passed since the first call. A flash restarted at the peak would be only
    // 7 frames old, about where the first one peaked, and would still be running.
    s.Step(7);
    EXPECT_FALSE(highlighter.IsAnimating());
    EXPECT_FALSE(renderer->GetMaterial().IsKeywordEnabled("_EMISSION"));
    EXPECT_LT(renderer->GetMaterial().GetColor("_EmissionColor").r, 1e-3f);
    // Calls are ignored only while a flash runs; once it has ended, the next one starts at the
    // call itself, with no frame in between.
    highlighter.Highlight();
    EXPECT_TRUE(highlighter.IsAnimating());
}

TEST(Bounds, ARayMeetsTheSurfaceAtItsEntryOrFromInsideAtItsExit) {
    // Given as centre and size, so the box spans 50..950 in x and 100..1900 in y, the same borders
    // the radar test expects for its indicator.
    const Bounds box{{500, 1000, 0}, {900, 1800, 0.9f}};
    struct Case {
        engine::Vector3 origin, direction;
        bool hits;
        float distance;
    };
    // From inside, the nearest exit counts. In the slanted case the side is 450 / 0.6 = 750 away
    // and the top 900 / 0.8 = 1125, so the result is -750.
    const Case cases[] = {
        {{500, 1000, 0}, {1, 0, 0}, true, -450},       // from the centre: the exit, signed negative
        {{500, 1000, 0}, {0, -1, 0}, true, -900},      // down to the bottom edge
        {{0, 1000, 0}, {1, 0, 0}, true, 50},           // from outside: the entry
        {{0, 1000, 0}, {-1, 0, 0}, false, 0},          // leaving it behind
        {{0, 3000, 0}, {1, 0, 0}, false, 0},           // passing beside it
        {{500, 1000, 0}, {0, 0, 0}, false, 0},         // no direction
        {{500, 1000, 0}, {0.6f, 0.8f, 0}, true, -750}, // the side is nearer than the top
    };
    for (const Case& c : cases) {
        float d = 0;
        EXPECT_EQ(box.IntersectRay(c.origin, c.direction, d), c.hits);
        // On a miss only the return value is checked, so nothing is promised about the distance.
        if (c.hits) {
            EXPECT_NEAR(d, c.distance, 1e-2f);
        }
    }
}

// A bare scene: a camera at the origin looking along +z, the player straight ahead at screen centre.
struct RadarScene {
    // Owns the objects behind the pointers below, which are therefore valid only while this struct
    // lives.
    engine::Scene scene;
    engine::Transform* player;
    engine::Transform* target;
    RadarManager* radar;
    engine::RectTransform* parent;
    engine::Image* image;
    RadarScene() {
        engine::Screen::SetSize(1000, 2000);
        engine::Scene::SetCurrent(&scene);
        auto& cam = scene.CreateObject("Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<engine::Camera>();
        player = &scene.CreateObject("Player").transform();
        player->SetPosition({0, 0, 10});
        target = &scene.CreateObject("Target").transform();
        auto& ui = scene.CreateObject("Indicator");
        parent = &ui.AddComponent<engine::RectTransform>();
        image = &ui.AddComponent<engine::Image>();
        auto& go = scene.CreateObject("Radar");
        // The references are filled in before construction ends, so the radar never finishes it
        // with a target, player or indicator still unset.
        scene.BeginConstruction();
        radar = &go.AddComponent<RadarManager>();
        SetRef(*radar, "_target", *target);
        SetRef(*radar, "_player", *player);
        SetRef(*radar, "_radarParent", *parent);
        scene.EndConstruction();
    }
    // The current scene and the screen size are global. This body runs before the scene member is
    // destroyed, so the global pointer is cleared while the scene still exists.
    ~RadarScene() {
        engine::Scene::SetCurrent(nullptr);
        engine::Screen::SetSize(540, 960);
    }
};

TEST(Radar, AnOffScreenTargetGetsTheIndicatorAtTheScreensInnerBorder) {
    RadarScene r;
    r.target->SetPosition({100, 0, 10}); // far to the right
    r.radar->Update();
    // The player is at the screen centre (500, 1000) and the target straight to its right, so the
    // indicator moves 450 to the border at 950 and keeps its height.
    EXPECT_NEAR(r.parent->transform().Position().x, 950, 0.5f);
    EXPECT_NEAR(r.parent->transform().Position().y, 1000, 0.5f);
    EXPECT_NEAR(engine::EulerAngles(r.parent->transform().Rotation()).z, 0, 1e-3f);
    r.target->SetPosition({0, 100, 10}); // far above: pointing up
    r.radar->Update();
    // Straight up the border is 900 from the centre, at 1900. The angle is counted from pointing
    // right, so up is 90.
    EXPECT_NEAR(r.parent->transform().Position().y, 1900, 0.5f);
    EXPECT_NEAR(engine::EulerAngles(r.parent->transform().Rotation()).z, 90, 1e-2f);
}

} // namespace
