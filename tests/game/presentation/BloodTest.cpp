// Blood: decals splattered around a kill (placement, life in real time, clearing) and the player's
// trail of drops that follows its health, on small scenes built from the game's own templates and on
// the real game scene.
#include <gtest/gtest.h>

#include <string>

#include "game/presentation/BloodProjectorCreator.h"
#include "game/presentation/BloodSystem.h"
#include "game/presentation/ProjectorController.h"
#include "game/support/GameScene.h"
#include "game/support/GameSession.h"
#include "platform/physics/Collider.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Renderer.h"

using namespace spine_test;
using engine::Vector3;

namespace {

// A scene made from JSON text with the game's assets folder, stepped by its own frame loop.
class TextScene {
public:
    // `objects` is a comma-separated list of JSON objects without the surrounding brackets. The
    // order matters: component types must be registered before the loader looks them up by name,
    // and the clock, physics settings, assets root and current scene are global, so they are set
    // before loading creates any components. Realtime is switched to manual so that real-time
    // waits follow the stepped frames instead of the wall clock.
    explicit TextScene(const std::string& objects) {
        RegisterEverything();
        engine::Time::Reset();
        engine::Time::UseManualRealtime(true);
        engine::Physics::ResetSettings();
        engine::AssetDatabase::Main().SetRoot(AssetsFolder());
        engine::Scene::SetCurrent(&_scene);
        auto asset =
            engine::AssetDatabase::Main().SceneFromText("blood test", "{\"objects\": [" + objects + "]}");
        engine::LoadScene(_scene, *asset);
    }
    // The time scale is global and one test halves it, so it is put back for the next test. The
    // current scene is cleared here because the body runs before the members are destroyed, and
    // the pointer would otherwise dangle.
    ~TextScene() {
        engine::Time::SetTimeScale(1);
        engine::Scene::SetCurrent(nullptr);
    }
    engine::Scene& Scene() { return _scene; }
    void Step(int frames = 1, float frameTime = 1.0f / 60) {
        for (int i = 0; i < frames; ++i)
            _loop.Step(frameTime);
    }

private:
    // Declared before the loop, which is built from it; destruction then runs the other way round
    // and the loop goes first.
    GameScene _scene;
    engine::FrameLoop _loop{_scene};
};

std::string Wall(const char* name, Vector3 position, Vector3 size, int layer = 0) {
    return "{\"name\": \"" + std::string(name) + "\", \"layer\": " + std::to_string(layer) +
           ", \"position\": [" + std::to_string(position.x) + "," + std::to_string(position.y) + "," +
           std::to_string(position.z) + "], \"components\": [{\"type\": \"BoxCollider\", \"size\": [" +
           std::to_string(size.x) + "," + std::to_string(size.y) + "," + std::to_string(size.z) + "]}]}";
}

const char* const Creator =
    R"({"name": "Blood", "components": [{"type": "BloodProjectorCreator", "_projectorPrefab": "prefabs/blood_decal.json"}]})";

// Collects the decals still alive under the creator. Destroyed objects can stay in the child list
// until the end of a frame, so those marked for destruction are left out; otherwise the leftovers
// of an earlier kill would be counted.
std::vector<engine::DecalProjector*> Decals(BloodProjectorCreator& creator) {
    std::vector<engine::DecalProjector*> out;
    for (engine::Transform* child : creator.transform().Children())
        if (!child->gameObject().IsDestroying())
            if (auto* d = child->gameObject().GetComponent<engine::DecalProjector>()) out.push_back(d);
    return out;
}

// ---- placement ----

TEST(BloodDecals, OneWallNearTheKillTakesThreeOrFourDecalsInItsPlaneFacingIt) {
    // The wall's face is at x = 1; the splat centre is at (0, 1, 0).
    TextScene s(std::string(Creator) + "," + Wall("Wall", {1.5f, 1, 0}, {1, 4, 6}));
    auto& creator = *BloodProjectorCreator::Instance();
    int total = 0;
    for (int kill = 0; kill < 25; ++kill) {
        // A fixed seed per kill varies the number, place and size of the decals but keeps the run
        // repeatable, so a failure can be reproduced from its kill number.
        engine::Random::InitState(static_cast<std::uint32_t>(kill));
        // Clears the decals of the previous kill, and the step lets their deferred destruction
        // finish, so the counts below belong to one kill.
        creator.Reset();
        s.Step();
        creator.Create({0, 0.3f, 0}, engine::axis::Up); // at height 1 whatever the enemy's height
        EXPECT_EQ(creator.HitCount(), 1);
        const auto decals = Decals(creator);
        ASSERT_GE(decals.size(), 3u);
        ASSERT_LE(decals.size(), 4u);
        total += static_cast<int>(decals.size());
        for (engine::DecalProjector* d : decals) {
            const Vector3 p = d->transform().Position();
            EXPECT_NEAR(p.x, 0, 1e-4f); // in the plane through the centre parallel to the wall
            // The distance is taken from the splat centre within the plane, so the bounds describe
            // a ring: no decal lands right on the centre or more than 0.75 away.
            const float offset = engine::Distance(p, {0, 1, 0});
            EXPECT_GE(offset, 0.15f - 1e-4f);
            EXPECT_LE(offset, 0.75f + 1e-4f);
            EXPECT_NEAR(engine::Distance(d->transform().Forward(), {1, 0, 0}), 0, 1e-4f); // facing the wall
            EXPECT_GE(d->OrthographicSize(), 1.5f);
            EXPECT_LE(d->OrthographicSize(), 2.5f);
        }
    }
    // Each kill gives 3 or 4. A total strictly between 75 and 100 is impossible if all 25 kills
    // gave the same count.
    EXPECT_GT(total, 3 * 25); // both counts occur
    EXPECT_LT(total, 4 * 25);
}

TEST(BloodDecals, ACornerTakesOneOrTwoDecalsAroundAPointBetweenTheWalls) {
    // Faces at x = 1 and z = 1: closest points (1, 1, 0) and (0, 1, 1), normals -x and -z.
    TextScene s(std::string(Creator) + "," + Wall("East", {1.5f, 1, 0}, {1, 4, 6}) + "," +
                Wall("North", {0, 1, 1.5f}, {6, 4, 1}));
    auto& creator = *BloodProjectorCreator::Instance();
    // mid = average of (p + n x 1.5) = (-0.25, 1, -0.25); midNormal = (-0.5, 0, -0.5);
    // point = mid - midNormal x 0.75 = (0.125, 1, 0.125).
    const Vector3 point{0.125f, 1, 0.125f};
    // The opposite of the averaged normal, scaled to length 1: about (0.707, 0, 0.707), pointing
    // diagonally into the corner so that one decal reaches both walls.
    const Vector3 facing = engine::Normalized(Vector3(1, 0, 1));
    for (int kill = 0; kill < 20; ++kill) {
        engine::Random::InitState(static_cast<std::uint32_t>(100 + kill));
        creator.Reset();
        s.Step();
        creator.Create({0, 0, 0}, engine::axis::Up);
        EXPECT_EQ(creator.HitCount(), 2);
        const auto decals = Decals(creator);
        ASSERT_GE(decals.size(), 1u);
        ASSERT_LE(decals.size(), 2u);
        for (engine::DecalProjector* d : decals) {
            // Same ring as for a single wall, but with its outer radius cut from 0.75 to 0.45.
            const float offset = engine::Distance(d->transform().Position(), point);
            EXPECT_GE(offset, 0.15f - 1e-4f);
            EXPECT_LE(offset, 0.45f + 1e-4f);
            EXPECT_NEAR(engine::Distance(d->transform().Forward(), facing), 0, 1e-4f);
        }
    }
    // The worked numbers above rest on this distance; if it is retuned, this check fails and shows
    // that the expected point has to be worked out again.
    EXPECT_FLOAT_EQ(creator.DistanceFromHitPoint(), 1.5f);
}

TEST(BloodDecals, NothingNearOrOnlyCharactersNearLeavesNoDecal) {
    // A wall 3 units away, a character's body and the player right at the kill: none takes blood.
    TextScene s(std::string(Creator) + "," + Wall("Far Wall", {4, 1, 0}, {1, 4, 6}) + "," +
                Wall("Enemy", {0.5f, 1, 0}, {0.6f, 2, 0.6f}, 7) + "," +
                Wall("Player", {-0.5f, 1, 0}, {0.6f, 2, 0.6f}, 6));
    auto& creator = *BloodProjectorCreator::Instance();
    // A bit mask with one bit per layer. The boxes above use layers 7 and 6, which must be missing
    // from it, while layer 0, the default that the walls use, must be present.
    const std::uint32_t surfaces = creator.SurfaceLayers();
    EXPECT_EQ(surfaces & (1u << 7), 0u);
    EXPECT_EQ(surfaces & (1u << 6), 0u);
    EXPECT_EQ(surfaces & (1u << 11), 0u);
    EXPECT_NE(surfaces & 1u, 0u);
    creator.Create({0, 0, 0}, engine::axis::Up);
    // The far wall is on an accepted layer and is ruled out by distance; the two boxes at the kill
    // are well within reach and are ruled out by layer. One zero thus covers both filters.
    EXPECT_EQ(creator.HitCount(), 0);
    EXPECT_TRUE(Decals(creator).empty());
}

TEST(BloodDecals, MoreThanTenSurfacesUseTheFirstTen) {
    std::string objects = Creator;
    for (int i = 0; i < 14; ++i) {
        // Spreads 14 posts evenly on a circle of radius 1, about 25.7 degrees apart, so all of
        // them are equally near and more are in reach than the limit allows.
        const float a = static_cast<float>(i) * 2 * engine::Pi / 14;
        objects +=
            "," + Wall(("Post " + std::to_string(i)).c_str(), {std::cos(a), 1, std::sin(a)}, {0.2f, 2, 0.2f});
    }
    TextScene s(objects);
    auto& creator = *BloodProjectorCreator::Instance();
    creator.Create({0, 0, 0}, engine::axis::Up);
    EXPECT_EQ(creator.HitCount(), BloodProjectorCreator::MaxColliders);
    const auto decals = Decals(creator);
    // The number of decals does not grow with the number of surfaces: ten hits give one or two,
    // just as the two walls of a corner do.
    EXPECT_GE(decals.size(), 1u);
    EXPECT_LE(decals.size(), 2u);
}

// ---- decal life ----

TEST(BloodDecals, ADecalGrowsLingersInRealTimeAndShrinksAway) {
    TextScene s(std::string(Creator) + "," + Wall("Wall", {1.5f, 1, 0}, {1, 4, 6}));
    auto& creator = *BloodProjectorCreator::Instance();
    creator.Create({0, 0, 0}, engine::axis::Up);
    auto decals = Decals(creator);
    ASSERT_FALSE(decals.empty());
    // The decal destroys itself during the test. The handle then turns false, which ends the loop
    // below, where a plain pointer would be left dangling.
    const engine::Handle<engine::DecalProjector> decal(decals.front());
    // Read before the first step, while the projector still has its final size; from the first
    // frame on the growth animation overwrites it.
    const float target = decal->OrthographicSize();
    // At half speed growing (1 s of game time) takes 2 s of real time, lingering 15-17 s of real
    // time, shrinking (2 s of game time) 4 s.
    engine::Time::SetTimeScale(0.5f);
    const float frame = 0.05f;
    s.Step(); // the first frame starts the growth from nothing
    EXPECT_LT(decal->OrthographicSize(), 0.1f * target);
    // With the frame before it this makes about 0.97 s of real time, or 0.48 s of game time at
    // half speed: roughly the middle of the one-second growth.
    s.Step(19, frame); // 1 s of real time: still growing
    EXPECT_GT(decal->OrthographicSize(), 0.1f * target);
    EXPECT_LT(decal->OrthographicSize(), 0.95f * target);
    s.Step(21, frame); // past 2 s
    EXPECT_FLOAT_EQ(decal->OrthographicSize(), target);
    // Brings the clock to about 16.8 s, just short of the earliest possible end of lingering at 2
    // + 15 s, so the decal must still have its full size.
    s.Step(static_cast<int>(14.8f / frame), frame); // 2 + 14.8 s
    EXPECT_FLOAT_EQ(decal->OrthographicSize(), target);
    float seconds = 2 + 14.8f;
    float shrinkStart = -1;
    while (decal && seconds < 30) {
        const float before = decal->OrthographicSize();
        s.Step(1, frame);
        seconds += frame;
        // Notes the first frame in which the size drops. The handle is tested again because the
        // step may have destroyed the decal, and the sign of `shrinkStart` keeps later frames from
        // overwriting it.
        if (decal && shrinkStart < 0 && decal->OrthographicSize() < before) shrinkStart = seconds;
    }
    EXPECT_FALSE(decal) << "still there after " << seconds << " s";
    EXPECT_GE(shrinkStart, 2 + 15 - 0.1f);
    EXPECT_LE(shrinkStart, 2 + 17 + 0.1f);
    // Shrinking takes 2 s of game time, so 4 s on the real clock at half speed. The margin absorbs
    // whole-frame steps and the short first frame, which `seconds` leaves out.
    EXPECT_NEAR(seconds - shrinkStart, 4, 0.15f);
}

TEST(BloodDecals, ResetClearsDecalsInAnyStateAndTheirTweensStop) {
    TextScene s(std::string(Creator) + "," + Wall("Wall", {1.5f, 1, 0}, {1, 4, 6}));
    auto& creator = *BloodProjectorCreator::Instance();
    creator.Create({0, 0, 0}, engine::axis::Up);
    s.Step(30); // growing
    // A second splat half a second into the first one's growth, so the reset meets decals at
    // different stages. With at least 3 from each kill there must be 6 or more.
    creator.Create({0, 0, 0}, engine::axis::Up);
    ASSERT_GE(Decals(creator).size(), 6u);
    const std::size_t tweensBefore = engine::TweenManager::Of(s.Scene()).ActiveCount();
    creator.Reset();
    s.Step();
    EXPECT_TRUE(Decals(creator).empty());
    EXPECT_EQ(creator.transform().ChildCount(), 0u);
    // Fewer running tweens than before shows that the reset stopped the animations as well as
    // removing the objects they drive.
    EXPECT_LT(engine::TweenManager::Of(s.Scene()).ActiveCount(), tweensBefore);
    // At normal speed a decal lives at most 1 + 17 + 2 = 20 s, so 25 s outlasts any timer or tween
    // the reset might have left behind.
    s.Step(60 * 25); // nothing left to fire on destroyed decals
}

// ---- the trail ----

const char* const Trail = R"({"name": "Runner", "components": [
  {"type": "BloodSystem", "_target": "Runner", "_bloodPrefab": "prefabs/blood_drop.json",
   "_movementThresholdMin": 0.9, "_movementThresholdMax": 0.3, "_defaultY": 0.02,
   "_timeIntervalMax": 0.35, "_timeIntervalMin": 1.2, "_liveTime": 15, "_scaleRange": {"min": 0.3, "max": 0.75},
   "_bloodSprites": ["blood/drop_0.json", "blood/drop_1.json", "blood/drop_2.json", "blood/drop_3.json",
                     "blood/drop_4.json"]}]})";

// The container can still be null, which counts as no drops. Drops already marked for destruction
// are left out, as in Decals.
int LiveDrops(const BloodSystem& blood) {
    int n = 0;
    if (const engine::Transform* container = blood.BloodContainer())
        for (const engine::Transform* drop : container->Children())
            n += !drop->gameObject().IsDestroying();
    return n;
}

TEST(BloodTrail, DropsFollowTheHealthBand) {
    struct Case {
        float health;
        bool drops;
    };
    // The values sit on both sides of the band's edges: full health and 0.995 leave no trail, 0.5
    // and 0.05 do, and 0 stops it again.
    for (const Case c :
         {Case{1.0f, false}, Case{0.995f, false}, Case{0.5f, true}, Case{0.05f, true}, Case{0.0f, false}}) {
        TextScene s(Trail);
        auto& blood = *s.Scene().Find("Runner")->GetComponent<BloodSystem>();
        blood.SetHealth(c.health);
        s.Step(120); // two seconds standing still: timed drops only
        const int standing = LiveDrops(blood);
        for (int i = 0; i < 60; ++i) { // then a run of 6 units
            // 60 frames of 0.1 units each cover the 6 units in one second. That is too short for
            // timed drops alone to reach the four expected below, so most must come from the
            // distance covered.
            blood.transform().Translate({0, 0, 0.1f});
            s.Step();
        }
        // Subtracting works because the whole case lasts 3 s and a drop lives 15 s: none of the
        // standing drops can vanish in between.
        const int running = LiveDrops(blood) - standing;
        if (c.drops) {
            EXPECT_GE(standing, 1) << c.health;
            EXPECT_GE(running, 4) << c.health;
        } else {
            EXPECT_EQ(standing + running, 0) << c.health;
        }
    }
}

TEST(BloodTrail, TheImageFollowsTheHealthAndDropsLieAroundTheTargetOnTheFloor) {
    // Full health picks the last image, index 4, not one past the end, and health 0 picks the
    // first. With a single image the index is 0 whatever the health.
    EXPECT_EQ(BloodSystem::SpriteIndex(0.5f, 5), 2);
    EXPECT_EQ(BloodSystem::SpriteIndex(0.3f, 5), 1);
    EXPECT_EQ(BloodSystem::SpriteIndex(0.0f, 5), 0);
    EXPECT_EQ(BloodSystem::SpriteIndex(1.0f, 5), 4);
    EXPECT_EQ(BloodSystem::SpriteIndex(0.7f, 1), 0);

    TextScene s(Trail);
    auto& blood = *s.Scene().Find("Runner")->GetComponent<BloodSystem>();
    blood.transform().SetPosition({3, 1, 7});
    // At 0.3 the index is 1, as checked above, so every drop is expected to show drop_1.
    blood.SetHealth(0.3f);
    s.Step(150);
    const auto image = engine::AssetDatabase::Main().Load<BloodImage>("blood/drop_1.json")->Texture();
    ASSERT_GT(LiveDrops(blood), 0);
    // Children come oldest first. Starting from 1 means the first drop must have order 0 or lower,
    // and each later one must be strictly below its predecessor.
    int order = 1;
    for (const engine::Transform* drop : blood.BloodContainer()->Children()) {
        const auto* sprite = drop->gameObject().GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->Sprite(), image);
        EXPECT_LT(sprite->SortingOrder(), order); // each new drop below the older ones
        order = sprite->SortingOrder();
        const Vector3 p = drop->Position();
        EXPECT_FLOAT_EQ(p.y, 0.02f);
        // Drops are scattered around the target at (3, 7) on the floor plane, at most 1.2 away
        // along either axis.
        EXPECT_LE(std::fabs(p.x - 3), 1.2f + 1e-4f);
        EXPECT_LE(std::fabs(p.z - 7), 1.2f + 1e-4f);
        EXPECT_NEAR(drop->Up().y, 0, 1e-4f); // lying flat: the sprite faces up
        EXPECT_NEAR(drop->Forward().y, -1, 1e-4f);
    }
    blood.SetHealth(1); // healed: no new drops, and each old one goes after its 15 s
    // The drops appeared during the first 2.5 s. At 16.5 s one made after 1.5 s is still within
    // its 15 s; two seconds later, at 18.5 s, even one made at the last moment, which ends at 17.5
    // s, must be gone.
    s.Step(60 * 14);
    EXPECT_GT(LiveDrops(blood), 0);
    s.Step(60 * 2);
    EXPECT_EQ(LiveDrops(blood), 0);
}

// ---- in the game ----

class BloodInGame : public ::testing::Test {
protected:
    TempFolder data{"blood"};
};

TEST_F(BloodInGame, HitsFeedTheTrailAndALevelLoadClearsDropsAndDecals) {
    GameSession s(data.Path());
    s.StartByTouch();
    auto& blood = *s.ThePlayer().GetComponent<BloodSystem>();
    auto& creator = *BloodProjectorCreator::Instance();
    EXPECT_FLOAT_EQ(blood.Health(), 1);
    s.Health().TakeDamage(40);
    // The trail gets the remaining share, 60 of 100, already within the damage call, before any
    // frame runs.
    EXPECT_FLOAT_EQ(blood.Health(), 0.6f);
    s.Step(180);
    EXPECT_GT(LiveDrops(blood), 0);
    // A kill in the open: the floor takes the blood.
    creator.Create({0, 0.9f, 5}, engine::axis::Up);
    EXPECT_EQ(creator.HitCount(), 1);
    EXPECT_GE(Decals(creator).size(), 3u);

    s.Levels().LoadCurrentLevel();
    // Lets the destruction requested by the load finish. It also gives the trail one frame in
    // which it would drop again if its health had not been restored.
    s.Step();
    EXPECT_EQ(LiveDrops(blood), 0);
    EXPECT_TRUE(Decals(creator).empty());
    EXPECT_FLOAT_EQ(blood.Health(), 1);
    s.Step(120); // full health again: no trail
    EXPECT_EQ(LiveDrops(blood), 0);
}

} // namespace
