#pragma once
// Why an enemy died.
#include <array>
#include <cstdint>

#include "platform/scene/Fields.h"

enum class EnemyKillReason : std::int32_t {
    Bullet = 0,  // a bullet fired by a held enemy
    HitWall = 1, // every impact kill, against a wall or another enemy
};

template <> struct engine::EnumNames<EnemyKillReason> {
    static constexpr std::array<engine::EnumEntry, 2> entries{{{0, "Bullet"}, {1, "HitWall"}}};
};
