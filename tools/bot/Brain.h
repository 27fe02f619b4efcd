#pragma once
// Brain: the bot's decisions, one per frame, from what it sees (WorldView) to what a finger on the
// screen does (Finger). Frame thread only; one Brain plays one level.
//
// The fighting brain walks to the finish over the grid, around the vision cones of calm enemies,
// and takes on every enemy on its way: it walks up to one (from outside its cone where a way
// exists; at a gunman who has seen it, slantwise, switching sides, so that his shots pass behind)
// and grabs it. Holding one, it first turns the held gun on the nearest gunman in sight until that
// gun has fired its one shot for the player; then it carries the held enemy on as a shield, facing
// the gunman with the most others behind him (a group before lone calm enemies), and lifts the
// finger to throw the held enemy into him, which kills both; with nobody left, into the nearest
// wall. The passive brain only walks to the finish, keeping clear of enemies (walking into one
// would grab it).
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "tools/bot/Planner.h"
#include "tools/bot/WorldView.h"

namespace bot {

enum class Style { Fighting, Passive };

// What the finger does this frame: stay down and point the joystick (a unit direction on the ground,
// (x, z) = screen (right, up), with a deflection 0..1), or lift (a throw when holding an enemy).
struct Finger {
    bool lift = false;
    Flat direction{0, 1};
    float deflection = 1.0f;
};

class Brain {
public:
    Brain(Style style, std::uint32_t seed);
    Finger Decide(const WorldView& view);
    // One line on what the brain is doing (for --trace).
    const std::string& Intent() const { return _intent; }

private:
    struct Target {
        const Catchable* id = nullptr;
        Flat position{0};
        bool isEnemy = false;
    };
    void UpdateMap(const WorldView& view);
    Finger ToFinish(const WorldView& view);
    Finger Approach(const WorldView& view, const EnemyView& enemy);
    Finger Hold(const WorldView& view);
    Finger Evade(const WorldView& view, const EnemyView& enemy);
    std::optional<Target> ThrowTarget(const WorldView& view) const;
    const EnemyView* NearestGunman(const WorldView& view, float reach) const;
    const EnemyView* CoveredGunman(const WorldView& view) const;
    // Turns on the spot toward `target` and lifts the finger once the facing is within `tolerance`
    // degrees (of the line from the held gun when `fromGun`).
    Finger Aim(const WorldView& view, Flat target, float tolerance, bool fromGun);
    // A calm enemy left behind or standing past the finish: not worth the fight.
    bool Passed(const WorldView& view, const EnemyView& e) const;
    const EnemyView* ChooseEnemy(const WorldView& view);
    Finger Walk(const WorldView& view, const std::function<bool(Flat)>& isGoal,
                const std::function<float(Flat)>& remaining, const Catchable* goalId);
    Finger Toward(Flat from, Flat to, float deflection = 1.0f) const;
    // One enemy's share of a cost field and what it depends on (besides the map).
    struct EnemyCost {
        Flat position{0}, forward{0};
        float visionRadius = 0, visionAngle = 0;
        bool keepAway = false, cone = false, gunman = false;
        std::vector<std::pair<int, float>> cells; // (cell, cost added), in the order laid
        bool SameAs(const EnemyCost& o) const {
            return position == o.position && forward == o.forward && visionRadius == o.visionRadius &&
                   visionAngle == o.visionAngle && keepAway == o.keepAway && cone == o.cone &&
                   gunman == o.gunman;
        }
    };
    void LayEnemyCost(EnemyCost& share) const;
    CostField Costs(const WorldView& view, const Catchable* target);
    bool Stuck(const WorldView& view, Finger& escape);
    bool Unreachable(const Catchable* id) const;

    Style _style;
    std::mt19937 _random;
    int _zigPhase = 0; // frames: where in its rhythm the dodging slant starts
    NavGrid _grid;
    std::vector<EnemyCost> _enemyCosts; // the shares of the last cost field, on the current map
    std::size_t _mapSignature = 0;
    std::size_t _obstacleCount = 0;
    int _mapFrame = 0;
    int _frame = 0;
    // The route being followed, what it leads to and when it was found.
    std::optional<Route> _route;
    const Catchable* _routeGoal = nullptr;
    bool _routeToFinish = false;
    int _routeFrame = -1000;
    const Catchable* _target = nullptr;
    int _heldFrames = 0;
    // Enemies the brain could not reach, and until which frame they are left alone.
    std::vector<std::pair<const Catchable*, int>> _unreachable;
    // Stuck detection: where the player was a while ago, and a sidestep in progress.
    Flat _lastPlace{0};
    int _lastPlaceFrame = 0;
    int _escapeUntil = -1;
    Flat _escape{0};
    std::string _intent;
};

} // namespace bot
