// Stun and kills on the real game scene with real contacts: the impulse threshold against walls and
// enemies, bullets that kill and those that only stop, one kill with its first reason, and a stun
// that lasts its time in real seconds.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"

using namespace spine_test;

namespace {

class Kills : public ::testing::Test {
protected:
    TempFolder data{"kills"};
};

// Records the impulses of the solid contacts its object begins.
struct ContactProbe : engine::Component {
    std::vector<std::pair<std::string, float>> contacts;
    void OnCollisionEnter(const engine::Collision& c) override {
        contacts.emplace_back(c.gameObject ? c.gameObject->Tag() : "", engine::Magnitude(c.impulse));
    }
    float Against(const std::string& tag) const {
        for (const auto& [t, impulse] : contacts)
            if (t == tag) return impulse;
        return 0;
    }
};

// Throws the enemy along +x from just above the ground, so no floor friction slows it on the way.
void ThrowAlongX(engine::GameObject& enemy, float force) {
    auto& catchable = Get<Catchable>(enemy);
    catchable.Body()->SetPosition(catchable.Body()->Position() + engine::Vector3(0, 0.15f, 0));
    catchable.Catch();
    catchable.Throw({1, 0, 0}, force);
}

TEST_F(Kills, AThrownEnemyDiesOnAWallOnlyAboveAnImpulseOfTwo) {
    struct Case {
        float force; // N·s on a 1 kg body: the speed it hits the wall with
        bool dies;
    };
    for (const Case c : {Case{2.5f, true}, Case{1.9f, false}, Case{8.0f, true}}) {
        SCOPED_TRACE(testing::Message() << "throw " << c.force);
        CombatSession s(data.Path());
        engine::GameObject& enemy = s.SpawnEnemy(0, 6, 90);
        s.KeepAfterDeath(enemy);
        s.SpawnWall({0.6f, 1, 6}, {0.2f, 2, 3}); // 0.1 from the capsule
        auto& probe = enemy.AddComponent<ContactProbe>();
        auto& detector = Get<EnemyKilledDetector>(enemy);
        int kills = 0;
        auto counting = detector.KilledEvent.Connect([&] { ++kills; });
        ThrowAlongX(enemy, c.force);
        s.StepSeconds(0.5f);
        const float impulse = probe.Against("Wall");
        ASSERT_GT(impulse, 0) << "never reached the wall";
        EXPECT_NEAR(impulse, c.force, 0.25f * c.force); // about m * v for a dead stop
        EXPECT_EQ(detector.IsKilled(), c.dies) << "impulse " << impulse;
        EXPECT_EQ(detector.IsKilled(), impulse > 2.0f);
        EXPECT_EQ(kills, c.dies ? 1 : 0);
        if (c.dies) {
            EXPECT_EQ(detector.KillReason(), EnemyKillReason::HitWall);
        } else {
            EXPECT_TRUE(Get<EnemyStunHandler>(enemy).IsStunned()); // the stun goes on
        }
    }
}

TEST_F(Kills, ContactsOfAnEnemyThatIsNotThrownKillNothing) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 6, 90);
    s.SpawnWall({1.0f, 1, 6}, {0.2f, 2, 3});
    Get<Catchable>(enemy).Body()->AddForce({8, 0, 0}, engine::ForceMode::Impulse); // pushed, not thrown
    s.StepSeconds(0.5f);
    EXPECT_FALSE(Get<EnemyKilledDetector>(enemy).IsKilled());
}

TEST_F(Kills, AThrownEnemyStrikingAStandingOneKillsBoth) {
    CombatSession s(data.Path());
    engine::GameObject& thrown = s.SpawnEnemy(-1, 6, 90);
    engine::GameObject& standing = s.SpawnEnemy(0.5f, 6, 90);
    s.KeepAfterDeath(thrown);
    s.KeepAfterDeath(standing);
    ThrowAlongX(thrown, 20);
    s.StepSeconds(0.3f);
    EXPECT_TRUE(Get<EnemyKilledDetector>(thrown).IsKilled());
    EXPECT_TRUE(Get<EnemyKilledDetector>(standing).IsKilled());
    EXPECT_EQ(Get<EnemyKilledDetector>(standing).KillReason(), EnemyKillReason::HitWall);
}

// As in the game, where the first death destroys its enemy, absent from then on: the physics says no
// more about that contact, and the other enemy of it must still die, whichever of the two the contact
// reaches first (spawning them in both orders tries both).
TEST_F(Kills, AThrownEnemyStrikingAStandingOneKillsBothWhenTheDeadAreRemoved) {
    for (const bool thrownFirst : {true, false}) {
        SCOPED_TRACE(thrownFirst ? "the thrown one is older" : "the standing one is older");
        CombatSession s(data.Path());
        engine::GameObject* thrown = nullptr;
        engine::GameObject* standing = nullptr;
        if (thrownFirst) thrown = &s.SpawnEnemy(-1, 6, 90);
        standing = &s.SpawnEnemy(0.5f, 6, 90);
        if (!thrownFirst) thrown = &s.SpawnEnemy(-1, 6, 90);
        int kills = 0;
        std::vector<engine::Connection> counting;
        for (engine::GameObject* enemy : {thrown, standing})
            counting.push_back(Get<EnemyKilledDetector>(*enemy).KilledEvent.Connect([&] { ++kills; }));
        ThrowAlongX(*thrown, 20);
        s.StepSeconds(0.3f);
        EXPECT_EQ(kills, 2);
    }
}

TEST_F(Kills, OnlyAHeldEnemysBulletKillsAnEnemyAndTheFirstReasonStays) {
    CombatSession s(data.Path());
    engine::GameObject& shooter = s.SpawnEnemy(-3, 9, 90);
    engine::GameObject& target = s.SpawnEnemy(1, 9, 90);
    s.KeepAfterDeath(target);
    auto& detector = Get<EnemyKilledDetector>(target);
    int kills = 0;
    auto counting = detector.KilledEvent.Connect([&] { ++kills; });
    Get<Gun>(shooter).Shoot(false);
    ASSERT_TRUE(s.StepUntil([&] { return s.Bullets().empty(); }, 0.5f));
    EXPECT_FALSE(detector.IsKilled()); // an enemy bullet only stops at it

    Get<Gun>(shooter).Shoot(true);
    ASSERT_TRUE(s.StepUntil([&] { return s.Bullets().empty(); }, 0.5f));
    EXPECT_TRUE(detector.IsKilled());
    EXPECT_EQ(detector.KillReason(), EnemyKillReason::Bullet);

    // Later kill conditions change nothing.
    s.SpawnWall({1.6f, 1, 9}, {0.2f, 2, 3});
    ThrowAlongX(target, 10);
    s.StepSeconds(0.3f);
    EXPECT_EQ(detector.KillReason(), EnemyKillReason::Bullet);
    EXPECT_EQ(kills, 1);
}

TEST_F(Kills, TheStunLastsItsTimeInRealSecondsWithATrailAndAKillEndsItSilently) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 6, 90);
    s.KeepAfterDeath(enemy);
    auto& stun = Get<EnemyStunHandler>(enemy);
    auto& trail = *enemy.transform().Find("Trail")->gameObject().GetComponent<engine::TrailRenderer>();
    int finished = 0;
    auto counting = stun.StunFinishedEvent.Connect([&] { ++finished; });
    engine::Time::SetTimeScale(0.5f);
    Get<Catchable>(enemy).Catch();
    Get<Catchable>(enemy).Throw({0, 0, -1}, 0.5f);
    EXPECT_TRUE(stun.IsStunned());
    EXPECT_TRUE(trail.Enabled());
    s.Step(87); // 1.45 s of real time
    EXPECT_TRUE(stun.IsStunned());
    s.Step(6); // 1.55 s
    EXPECT_FALSE(stun.IsStunned());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(trail.Enabled());

    Get<Catchable>(enemy).Catch();
    Get<Catchable>(enemy).Throw({0, 0, -1}, 0.5f);
    s.Step(30);
    Get<EnemyKilledDetector>(enemy).OnKill(EnemyKillReason::Bullet);
    s.Step(120);
    EXPECT_EQ(finished, 1); // a dead enemy never finishes its stun
    engine::Time::SetTimeScale(1);
}

} // namespace
