#pragma once
// WorldView: what the bot reads of the scene each frame, the way a player reads the screen: where
// the player, the enemies, their vision cones and the walls are, who is alert or shooting, who is
// held, and where the finish is. Plain values on the ground plane (x, z) copied out of the scene;
// the pointers in it name objects for identity only and are valid for the frame they were read in.
// Frame thread only. Units: world units, degrees.
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

class Catchable;
class EnemyController;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyVisionController;
namespace engine {
class Collider;
class Scene;
} // namespace engine

namespace bot {

using Flat = engine::Vector2; // a point or direction on the ground: (world x, world z)

inline Flat ToFlat(const engine::Vector3& v) {
    return {v.x, v.z};
}

struct EnemyView {
    const Catchable* id = nullptr;
    Flat position{0};
    Flat forward{0, 1}; // unit
    float visionRadius = 0;
    float visionAngle = 0; // full cone angle
    bool armed = false;    // has a gun that fires at the player
    bool alert = false;    // attentive, sees the player, or shooting
    bool shooting = false; // firing or getting ready to
    bool free = false;     // can be grabbed now (not held, thrown, stunned or dead)
    bool held = false;     // in the player's hands
};

struct PlayerView {
    bool exists = false;
    Flat position{0};
    Flat forward{0, 1}; // unit
    float health = 0;
    bool alive = false;
    bool holding = false;
    const Catchable* held = nullptr;
};

// A solid, non-moving-with-the-player collider that stands in the way (a wall, a box, a barrier).
// Kept over frames: the handle reads as absent once the collider is gone.
struct ObstacleView {
    engine::Handle<engine::Collider> collider;
    Flat min{0}, max{0}; // its footprint's bounding box
    bool isWall = false; // tagged "Wall": a throw into it kills
};

struct WorldView {
    PlayerView player;
    std::vector<EnemyView> enemies; // living ones only
    std::vector<ObstacleView> obstacles;
    std::vector<std::pair<Flat, Flat>> floors; // footprints (min, max) of what can be walked on
    bool hasFinish = false;
    Flat finish{0};
    float groundTop = 0; // world y of the walking surface
};

// Reads the scene for one run, keeping the components it found on each enemy (as handles) from one
// look to the next instead of searching every enemy's components every frame.
class SceneReader {
public:
    // Reads the current scene. Enemies killed or being destroyed are left out. The obstacles (and
    // the floor) are read only when `withObstacles`; otherwise they are left empty for the caller to
    // fill from an earlier look (they change rarely, and reading them is the dear part).
    WorldView Look(engine::Scene& scene, bool withObstacles = true);

    // An enemy's parts the bot reads, as GetComponent finds them on his object.
    struct EnemyParts {
        engine::ObjectId enemy{};
        engine::Handle<Catchable> body;
        engine::Handle<EnemyKilledDetector> death;
        engine::Handle<EnemyVisionController> eyes;
        engine::Handle<EnemyShootHandler> trigger;
    };

private:
    const EnemyParts& PartsOf(const EnemyController& enemy);
    void ReadEnemies(engine::Scene& scene, WorldView& view);

    std::vector<EnemyParts> _parts;     // of the enemies of the last look, in its order
    std::vector<EnemyParts> _lastParts; // swapped in each look
};

// Nearest point of an obstacle's collider to `at`, on the ground plane, at the height of a body
// (`at` itself when the collider is gone).
Flat ClosestPoint(const ObstacleView& obstacle, Flat at, float groundTop);

} // namespace bot
