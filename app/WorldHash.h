#pragma once
// A fingerprint of the game world's state, for checking that a replayed session runs exactly as it
// was recorded. Frame thread only; read between frames.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {
class Scene;
}

struct WorldHash {
    // What each part covers:
    //   transforms  every object of the scene, depth first: name, active flag, layer, local position,
    //               rotation and scale, and its components' types and enabled flags
    //   bodies      every rigid body: velocity, angular velocity, kinematic flag
    //   health      every health controller's health
    //   enemies     every enemy's coordinator and behaviour flags (attentive, seen, chasing, caught,
    //               thrown, stunned, killed, shooting)
    //   game        the session (started, level index, kills) and the engine random generator's state
    static constexpr std::array<const char*, 5> PartNames{"transforms", "bodies", "health", "enemies",
                                                          "game"};
    std::array<std::uint64_t, PartNames.size()> parts{};

    bool operator==(const WorldHash&) const = default;
    // The names of the parts that differ from `other`, comma-separated ("" when equal).
    std::string Differences(const WorldHash& other) const;
};

// Hashes the scene bit for bit (floats by their bits, so -0 and 0 differ): two runs match only when
// they computed exactly the same values. BLAKE2b (libsodium), 64 bits a part.
WorldHash HashWorld(const engine::Scene& scene);

// A fingerprint of every file below `folder` (relative paths and contents, in path order): tells a
// replay whether it plays with the assets that were recorded. 0 when the folder cannot be read.
std::uint64_t HashFolder(const std::filesystem::path& folder);

// 16 lowercase hexadecimal digits, and back (false on anything else).
std::string HashText(std::uint64_t value);
bool ParseHashText(const std::string& text, std::uint64_t& value);
