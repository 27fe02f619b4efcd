#include "tools/bot/Brain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/physics/Collider.h"

namespace bot {
namespace {

constexpr int ReplanFrames = 10;          // a route is searched again this often (targets move)
constexpr int MapRefreshFrames = 30;      // moved obstacles are measured again at most this often
constexpr float SteerReach = 4.0f;        // units of route looked ahead for a straight line
constexpr float GrabReach = 3.0f;         // closer than this (and a clear line) it walks straight in
constexpr float EnemyThrowRange = 4.5f;   // a thrown enemy flies hard and straight this far
constexpr float ShieldArcDegrees = 22.0f; // gunmen this far off the facing shoot into the shield
constexpr float GroupRadius = 5.0f;       // enemies this close together fight as a group
constexpr float ShieldReach = 14.0f;      // gunmen this near are faced while holding
constexpr float HeldShotReach = 16.0f;    // the held gun's shot is saved for gunmen this near
constexpr float HeldShotClose = 7.0f;     // nearer than this the held shot is aimed standing
constexpr float HeldGunOffset = 0.28f;    // the held gun's muzzle, right of the player's middle
constexpr int HeldShotFrames = 93;        // frames from the grab until the held gun has fired
constexpr float EvadeDegrees = 50.0f;     // the slant of a run at a gunman
constexpr int ZigFrames = 24;             // frames between switches of the slant
constexpr float EvadeLookAhead = 1.5f;    // units that must be free along a slant
constexpr float WallThrowRange = 3.2f;    // walls are thrown at from close by, squarely
constexpr float WallAimDegrees = 12.0f;   // walls are wide
constexpr float TargetHalfWidth = 0.5f;   // an enemy's body, for the aim at distance
constexpr float MinAimDegrees = 3.0f;     // the turn settles within about this
constexpr float AimDeflection = 0.2f;     // turning on the spot: barely moving
constexpr int LongestHold = 20 * 60;      // frames: a held enemy is thrown by then whatever is ahead
constexpr float BehindMargin = 4.0f;      // calm enemies this far behind the player are left alone
constexpr float ConeMarginDegrees = 12.0f;
constexpr float ConeMargin = 1.5f;     // units added to a cone's reach
constexpr float ConeCost = 12.0f;      // per unit walked in a calm enemy's cone
constexpr float GunmanCost = 2.0f;     // per unit walked in reach of an alert gunman
constexpr float KeepAwayRadius = 1.6f; // the passive walker keeps this far from enemies
constexpr float KeepAwayCost = 400.0f;
constexpr int StuckFrames = 90; // frames without progress that count as stuck
constexpr float StuckDistance = 0.6f;
constexpr int EscapeFrames = 24;
constexpr int UnreachableFrames = 5 * 60;

// Degrees between a and b, whose lengths are la and lb.
float AngleBetween(Flat a, Flat b, float la, float lb) {
    if (la < 1e-5f || lb < 1e-5f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * engine::Rad2Deg;
}

float AngleBetween(Flat a, Flat b) {
    return AngleBetween(a, b, engine::Magnitude(a), engine::Magnitude(b));
}

std::size_t Signature(const WorldView& view) {
    std::size_t h = view.obstacles.size();
    for (const ObstacleView& o : view.obstacles) {
        const auto q = [](float v) { return static_cast<std::size_t>(static_cast<long>(std::floor(v * 4))); };
        h = h * 1000003u ^ (reinterpret_cast<std::uintptr_t>(o.collider.Get()) + q(o.min.x) * 31 +
                            q(o.min.y) * 131 + q(o.max.x) * 521 + q(o.max.y) * 1031);
    }
    return h;
}

} // namespace

Brain::Brain(Style style, std::uint32_t seed)
    : _style(style), _random(seed), _zigPhase(static_cast<int>(_random() % ZigFrames)) {}

void Brain::UpdateMap(const WorldView& view) {
    const std::size_t signature = Signature(view);
    if (!_grid.Empty() && signature == _mapSignature) return;
    // Something that appeared or went (a barrier opening) is measured at once; something that only
    // moved (a pushed crate) at most every MapRefreshFrames.
    const bool sameSet = !_grid.Empty() && view.obstacles.size() == _obstacleCount;
    if (sameSet && _frame - _mapFrame < MapRefreshFrames) return;
    _mapSignature = signature;
    _obstacleCount = view.obstacles.size();
    _mapFrame = _frame;
    _grid.Build(view);
    _enemyCosts.clear(); // laid on the old map
    _route.reset();
}

Finger Brain::Toward(Flat from, Flat to, float deflection) const {
    const Flat d = to - from;
    const float length = engine::Magnitude(d);
    return {false, length > 1e-4f ? d / length : Flat{0, 1}, deflection};
}

// What one enemy adds to the cells around him: the cells in creation order of the search, each with
// the cost it gains.
void Brain::LayEnemyCost(EnemyCost& share) const {
    const float cell = NavGrid::CellSize;
    const bool keepAway = share.keepAway, cone = share.cone, gunman = share.gunman;
    EnemyView e;
    e.position = share.position, e.forward = share.forward;
    e.visionRadius = share.visionRadius, e.visionAngle = share.visionAngle;
    const float reach = keepAway ? KeepAwayRadius : e.visionRadius + ConeMargin;
    const int r = static_cast<int>(std::ceil(reach / cell)) + 1;
    const int c = _grid.CellOf(e.position);
    const float forwardLength = engine::Magnitude(e.forward);
    const float coneHalfAngle = e.visionAngle * 0.5f + ConeMarginDegrees;
    share.cells.clear();
    for (int dz = -r; dz <= r; ++dz)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = _grid.X(c) + dx, z = _grid.Z(c) + dz;
            if (!_grid.Inside(x, z)) continue;
            const int i = z * _grid.Width() + x;
            const Flat p = _grid.CentreOf(i);
            const float distance = engine::Magnitude(p - e.position);
            if (keepAway) {
                if (distance < KeepAwayRadius) share.cells.emplace_back(i, KeepAwayCost);
                continue;
            }
            if (distance > reach) continue;
            // Within reach: in the cone when near enough or within its angle (and margin).
            const bool inCone =
                cone && (distance < 0.8f ||
                         AngleBetween(e.forward, p - e.position, forwardLength, distance) <= coneHalfAngle);
            // Walls hide what lies behind them (the sight line is the dearest test: last).
            if ((!inCone && !gunman) || !_grid.LineClear(e.position, p, true)) continue;
            share.cells.emplace_back(i, inCone ? ConeCost * (1.5f - distance / reach) : GunmanCost);
        }
}

CostField Brain::Costs(const WorldView& view, const Catchable* target) {
    CostField extra(static_cast<std::size_t>(_grid.CellCount()), 0.0f);
    // An enemy whose place, facing, sight and stance are as at the last search (a posted guard) adds
    // what he added then, on the same map; the shares are summed in the enemies' order, as laid.
    std::vector<EnemyCost> shares;
    for (const EnemyView& e : view.enemies) {
        if (e.held) continue;
        EnemyCost share;
        share.keepAway = _style == Style::Passive;
        // A target that has seen the player is walked at straight; so is anyone when passive (it
        // does not care who sees it, only whom it touches).
        share.cone = !share.keepAway && e.free && !(e.id == target && e.alert);
        share.gunman = !share.keepAway && e.armed && e.alert && e.id != target;
        share.position = e.position, share.forward = e.forward;
        share.visionRadius = e.visionRadius, share.visionAngle = e.visionAngle;
        const auto same = std::find_if(_enemyCosts.begin(), _enemyCosts.end(),
                                       [&share](const EnemyCost& c) { return c.SameAs(share); });
        if (same != _enemyCosts.end())
            share.cells = std::move(same->cells), _enemyCosts.erase(same);
        else
            LayEnemyCost(share);
        for (const auto& [i, cost] : share.cells)
            extra[static_cast<std::size_t>(i)] += cost;
        shares.push_back(std::move(share));
    }
    _enemyCosts = std::move(shares);
    return extra;
}

Finger Brain::Walk(const WorldView& view, const std::function<bool(Flat)>& isGoal,
                   const std::function<float(Flat)>& remaining, const Catchable* goalId) {
    const bool toFinish = goalId == nullptr;
    if (!_route || _routeGoal != goalId || _routeToFinish != toFinish ||
        _frame - _routeFrame >= ReplanFrames) {
        _route = FindRoute(_grid, Costs(view, goalId), view.player.position, isGoal, remaining);
        _routeGoal = goalId;
        _routeToFinish = toFinish;
        _routeFrame = _frame;
    }
    if (!_route) return {};
    return Toward(view.player.position, SteerPoint(_grid, *_route, view.player.position, SteerReach));
}

Finger Brain::ToFinish(const WorldView& view) {
    _intent = "to the finish";
    if (!view.hasFinish) return {};
    const float line = view.finish.y + 0.5f;
    Finger f = Walk(
        view, [line](Flat p) { return p.y >= line; }, [line](Flat p) { return std::max(0.0f, line - p.y); },
        nullptr);
    if (!_route) f = Toward(view.player.position, {view.player.position.x, line});
    return f;
}

bool Brain::Passed(const WorldView& view, const EnemyView& e) const {
    const bool behind = e.position.y < view.player.position.y - BehindMargin;
    const bool beyond = view.hasFinish && e.position.y > view.finish.y + 1.0f;
    return !e.alert && (behind || beyond);
}

bool Brain::Unreachable(const Catchable* id) const {
    return std::any_of(_unreachable.begin(), _unreachable.end(),
                       [&](const auto& u) { return u.first == id && u.second > _frame; });
}

const EnemyView* Brain::ChooseEnemy(const WorldView& view) {
    const EnemyView* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const EnemyView& e : view.enemies) {
        if (!e.free || e.held || Unreachable(e.id) || Passed(view, e)) continue;
        // Gunmen firing come first, then the nearest; the current target is kept unless clearly beaten.
        float score = engine::Magnitude(e.position - view.player.position);
        if (e.shooting) score -= 4.0f;
        if (e.id == _target) score -= 3.0f;
        if (score < bestScore) best = &e, bestScore = score;
    }
    _target = best ? best->id : nullptr;
    return best;
}

Finger Brain::Evade(const WorldView& view, const EnemyView& enemy) {
    // The gunman fires along his facing, which follows the player: running at him slantwise, the
    // slant switching sides now and then, lets most of his bullets pass behind.
    const Flat at = view.player.position;
    const Flat direct = engine::Normalized(enemy.position - at);
    const int side = ((_frame + _zigPhase) / ZigFrames) % 2 == 0 ? 1 : -1;
    for (const int s : {side, -side}) {
        const float a = static_cast<float>(s) * EvadeDegrees * engine::Deg2Rad;
        const Flat d{direct.x * std::cos(a) - direct.y * std::sin(a),
                     direct.x * std::sin(a) + direct.y * std::cos(a)};
        if (_grid.LineClear(at, at + d * EvadeLookAhead)) return {false, d, 1.0f};
    }
    return {false, direct, 1.0f};
}

Finger Brain::Approach(const WorldView& view, const EnemyView& enemy) {
    _intent = enemy.alert ? "at an alert enemy" : "around the cones to an enemy";
    const Flat at = view.player.position;
    const float distance = engine::Magnitude(enemy.position - at);
    const bool open = _grid.LineClear(at, enemy.position, true);
    if (distance < GrabReach && open) return Toward(at, enemy.position);
    if (enemy.armed && enemy.alert && open && _grid.LineClear(at, enemy.position)) {
        _intent = "at an alert gunman, dodging";
        return Evade(view, enemy);
    }
    const Flat goal = enemy.position;
    Finger f = Walk(
        view, [goal](Flat p) { return engine::Magnitude(p - goal) < 0.8f; },
        [goal](Flat p) { return engine::Magnitude(p - goal); }, enemy.id);
    if (!_route) {
        _unreachable.emplace_back(enemy.id, _frame + UnreachableFrames);
        _target = nullptr;
    }
    return f;
}

const EnemyView* Brain::NearestGunman(const WorldView& view, float reach) const {
    const EnemyView* best = nullptr;
    float bestDistance = reach;
    for (const EnemyView& e : view.enemies) {
        if (e.held || !e.free || !e.armed || !e.alert) continue;
        const float d = engine::Magnitude(e.position - view.player.position);
        if (d < bestDistance && _grid.LineClear(view.player.position, e.position, true))
            best = &e, bestDistance = d;
    }
    return best;
}

const EnemyView* Brain::CoveredGunman(const WorldView& view) const {
    // The shield covers an arc in front: facing the gunman whose direction has the most other
    // gunmen near it keeps most of the fire off; the nearest such gunman is the one to go for.
    const Flat at = view.player.position;
    std::vector<const EnemyView*> gunmen;
    for (const EnemyView& e : view.enemies)
        if (!e.held && e.free && e.armed && e.alert && engine::Magnitude(e.position - at) < ShieldReach &&
            _grid.LineClear(at, e.position, true))
            gunmen.push_back(&e);
    const EnemyView* best = nullptr;
    int bestCovered = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (const EnemyView* g : gunmen) {
        int covered = 0;
        for (const EnemyView* other : gunmen)
            covered += AngleBetween(g->position - at, other->position - at) <= ShieldArcDegrees ? 1 : 0;
        const float d = engine::Magnitude(g->position - at);
        if (covered > bestCovered || (covered == bestCovered && d < bestDistance))
            best = g, bestCovered = covered, bestDistance = d;
    }
    return best;
}

std::optional<Brain::Target> Brain::ThrowTarget(const WorldView& view) const {
    // The held enemy is a shield and a missile: it is carried on to the next enemy (a gunman in
    // sight first, else the nearest one ahead) and thrown into him, which kills both.
    if (const EnemyView* gunman = CoveredGunman(view)) return Target{gunman->id, gunman->position, true};
    const Flat at = view.player.position;
    const EnemyView* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // A shield is worth most against a group: lone calm enemies are left for later (they are the
    // next shields) while a group waits ahead.
    const auto inGroup = [&view](const EnemyView& e) {
        return std::any_of(view.enemies.begin(), view.enemies.end(), [&e](const EnemyView& o) {
            return &o != &e && !o.held && engine::Magnitude(o.position - e.position) < GroupRadius;
        });
    };
    bool groupAhead = false;
    for (const EnemyView& e : view.enemies)
        groupAhead |= !e.held && e.free && !Passed(view, e) && inGroup(e);
    for (const EnemyView& e : view.enemies) {
        if (e.held || !e.free || Unreachable(e.id) || Passed(view, e) || (groupAhead && !inGroup(e)))
            continue;
        if (const float d = engine::Magnitude(e.position - at); d < bestDistance) best = &e, bestDistance = d;
    }
    if (best) return Target{best->id, best->position, true};
    // Nobody left: into the nearest wall.
    std::optional<Target> wall;
    float wallDistance = std::numeric_limits<float>::max();
    for (const ObstacleView& o : view.obstacles) {
        if (!o.isWall) continue;
        const Flat p = ClosestPoint(o, at, view.groundTop);
        const float d = engine::Magnitude(p - at);
        if (d < wallDistance && d > 1e-3f) wall = Target{nullptr, p, false}, wallDistance = d;
    }
    return wall;
}

Finger Brain::Aim(const WorldView& view, Flat target, float tolerance, bool fromGun) {
    const Flat at = view.player.position;
    // The held gun sits a little right of the middle; its shot flies parallel to the facing.
    const Flat right{view.player.forward.y, -view.player.forward.x};
    const Flat from = fromGun ? at + right * HeldGunOffset : at;
    const Flat toTarget = target - from;
    if (AngleBetween(view.player.forward, toTarget) <= tolerance) return {true, view.player.forward, 0};
    return Toward(from, target, AimDeflection);
}

Finger Brain::Hold(const WorldView& view) {
    ++_heldFrames;
    const Flat at = view.player.position;
    // The held enemy's gun fires once for the player 1.5 s after the grab: first, that shot goes
    // at the nearest gunman in sight, the shield between him and the player meanwhile.
    if (_heldFrames < HeldShotFrames)
        if (const EnemyView* gunman = NearestGunman(view, HeldShotReach)) {
            _intent = "holding, the held gun on a gunman";
            const float d = engine::Magnitude(gunman->position - at);
            Finger f = Aim(view, gunman->position, 0.0f, true);
            if (d > HeldShotClose) f.deflection = 1.0f; // closing in while turning to him
            f.lift = false;
            return f;
        }
    const std::optional<Target> target = ThrowTarget(view);
    if (!target) {
        _intent = "holding, nothing to throw at";
        return _heldFrames > 90 ? Finger{true, view.player.forward, 0} : ToFinish(view);
    }
    _intent = target->isEnemy ? "holding, to throw into an enemy" : "holding, to a wall";
    const float distance = engine::Magnitude(target->position - at);
    const float range = target->isEnemy ? EnemyThrowRange : WallThrowRange;
    // The line to a wall ends in it: only the way up to it has to be open.
    const Flat shortOf = target->position - (target->position - at) / std::max(distance, 1e-3f) * 0.75f;
    if (_heldFrames <= LongestHold && (distance > range || !_grid.LineClear(at, shortOf, true))) {
        if (_grid.LineClear(at, target->position)) return Toward(at, target->position);
        const Flat goal = target->position;
        Finger f = Walk(
            view, [goal, range](Flat p) { return engine::Magnitude(p - goal) < range * 0.8f; },
            [goal](Flat p) { return engine::Magnitude(p - goal); }, target->id);
        return _route ? f : Toward(at, target->position);
    }
    const float tolerance =
        _heldFrames > LongestHold ? 180.0f
        : target->isEnemy ? std::max(MinAimDegrees, std::atan2(TargetHalfWidth, distance) * engine::Rad2Deg)
                          : WallAimDegrees;
    Finger f = Aim(view, target->position, tolerance, false);
    if (f.lift) {
        char text[96];
        std::snprintf(text, sizeof text, ": throw from %.1f units, %.1f degrees off",
                      static_cast<double>(distance),
                      static_cast<double>(AngleBetween(view.player.forward, target->position - at)));
        _intent += text;
    }
    return f;
}

bool Brain::Stuck(const WorldView& view, Finger& escape) {
    if (_frame < _escapeUntil) {
        escape = {false, _escape, 1.0f};
        _intent = "sidestepping";
        return true;
    }
    if (_frame - _lastPlaceFrame < StuckFrames) return false;
    const bool stuck = engine::Magnitude(view.player.position - _lastPlace) < StuckDistance;
    _lastPlace = view.player.position;
    _lastPlaceFrame = _frame;
    if (!stuck || view.player.holding) return false;
    if (_target) _unreachable.emplace_back(_target, _frame + UnreachableFrames);
    std::uniform_real_distribution<float> angle(0.0f, 2 * engine::Pi);
    const float a = angle(_random);
    _escape = {std::sin(a), std::cos(a)};
    _escapeUntil = _frame + EscapeFrames;
    _route.reset();
    escape = {false, _escape, 1.0f};
    _intent = "sidestepping";
    return true;
}

Finger Brain::Decide(const WorldView& view) {
    ++_frame;
    if (!view.player.exists || !view.player.alive) return {};
    UpdateMap(view);
    if (!view.player.holding) _heldFrames = 0;
    if (Finger escape; Stuck(view, escape)) return escape;
    if (_style == Style::Passive) return ToFinish(view);
    if (view.player.holding) return Hold(view);
    if (const EnemyView* enemy = ChooseEnemy(view)) return Approach(view, *enemy);
    return ToFinish(view);
}

} // namespace bot
