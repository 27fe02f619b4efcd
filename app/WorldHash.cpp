/*
 * Reduces a scene to five 64-bit hashes so that two runs can be compared part by part, and also
 * fingerprints folders and converts hashes to and from text. HashWorld walks the objects depth
 * first and hands each to a Hasher, which streams its fields into one Part per area. Results
 * depend on the order, width and raw bytes of what is fed in, so changing any of these makes
 * earlier hashes incomparable. Nothing separates the fields except the length prefix on text.
 */
#include "app/WorldHash.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/HealthController.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace {

// One running BLAKE2b hash. sodium_init must have succeeded first, and Finish may be called once,
// as it closes the state.
class Part {
public:
    // No key is used. The output length is part of BLAKE2b's parameters, so it must equal the
    // length that Finish asks for.
    Part() { crypto_generichash_init(&_state, nullptr, 0, sizeof(std::uint64_t)); }
    void Bytes(const void* data, std::size_t size) {
        crypto_generichash_update(&_state, static_cast<const unsigned char*>(data), size);
    }
    // Hashes the object's memory as it stands, so T must be trivially copyable and free of
    // padding, whose bytes could differ between equal values.
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
    void Bool(bool b) { Value(static_cast<std::uint8_t>(b)); }
    // The length goes first so that neighbouring strings can't run together: "ab" then "c" would
    // otherwise hash the same as "a" then "bc".
    void Text(std::string_view s) {
        Value(static_cast<std::uint64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    // Relies on x, y and z lying next to each other in memory.
    void Vec(const engine::Vector3& v) { Floats(&v.x, 3); }
    // Copied into a fixed x, y, z, w order, so the hash doesn't depend on how the quaternion type
    // stores its members.
    void Quat(const engine::Quaternion& q) {
        const float f[4] = {q.x, q.y, q.z, q.w};
        Floats(f, 4);
    }
    std::uint64_t Finish() {
        unsigned char out[sizeof(std::uint64_t)];
        crypto_generichash_final(&_state, out, sizeof out);
        std::uint64_t v = 0;
        std::memcpy(&v, out, sizeof v);
        return v;
    }

private:
    void Floats(const float* f, int n) {
        for (int i = 0; i < n; ++i)
            Value(f[i]);
    }
    crypto_generichash_state _state;
};

struct Hasher {
    Part transforms, bodies, health, enemies, game;

    void Object(const engine::GameObject& go) {
        const engine::Transform& t = go.transform();
        transforms.Text(go.Name());
        transforms.Bool(go.ActiveSelf());
        transforms.Value(go.Layer());
        transforms.Vec(t.LocalPosition());
        transforms.Quat(t.LocalRotation());
        transforms.Vec(t.LocalScale());
        transforms.Value(static_cast<std::uint64_t>(go.Components().size()));
        for (const auto& c : go.Components()) {
            transforms.Text(c->TypeName());
            transforms.Bool(c->Enabled());
            Component(*c);
        }
    }

    // Adds the state specific to a component's type. The first matching cast wins, so a type
    // derived from another one listed here must be tested before its base. Types not listed still
    // count through the name and enabled flag that Object has hashed.
    void Component(const engine::Component& c) {
        if (const auto* body = dynamic_cast<const engine::Rigidbody*>(&c)) {
            bodies.Vec(body->Velocity());
            bodies.Vec(body->AngularVelocity());
            bodies.Bool(body->IsKinematic());
        } else if (const auto* h = dynamic_cast<const HealthController*>(&c)) {
            health.Value(h->Health());
        } else if (const auto* e = dynamic_cast<const EnemyController*>(&c)) {
            enemies.Bool(e->IsAttentive());
            enemies.Bool(e->IsWaitingToAct());
        } else if (const auto* v = dynamic_cast<const EnemyVisionController*>(&c)) {
            enemies.Bool(v->IsPlayerSeen());
        } else if (const auto* ch = dynamic_cast<const EnemyChasingController*>(&c)) {
            enemies.Bool(ch->IsChasing());
            enemies.Bool(ch->IsPatrolling());
            enemies.Bool(ch->IsGoingToAttentionPoint());
        } else if (const auto* ca = dynamic_cast<const Catchable*>(&c)) {
            enemies.Bool(ca->IsCaught());
            enemies.Bool(ca->IsThrown());
        } else if (const auto* st = dynamic_cast<const EnemyStunHandler*>(&c)) {
            enemies.Bool(st->IsStunned());
        } else if (const auto* k = dynamic_cast<const EnemyKilledDetector*>(&c)) {
            enemies.Bool(k->IsKilled());
        } else if (const auto* sh = dynamic_cast<const EnemyShootHandler*>(&c)) {
            enemies.Bool(sh->IsShooting());
            enemies.Bool(sh->IsPreparing());
        } else if (const auto* gm = dynamic_cast<const GameManager*>(&c)) {
            game.Bool(gm->IsGameStarted());
            game.Value(gm->KilledEnemyCount());
        } else if (const auto* lm = dynamic_cast<const LevelManager*>(&c)) {
            game.Value(lm->CurrentLevelIndex());
        }
    }
};

} // namespace

WorldHash HashWorld(const engine::Scene& scene) {
    // sodium_init may be called repeatedly and returns a negative value only on failure, in which
    // case all parts stay zero.
    if (sodium_init() < 0) return {}; // cannot happen once the store has started libsodium
    Hasher h;
    // Depth first in sibling order, without recursion (a deep hierarchy must not exhaust the stack).
    std::vector<const engine::Transform*> stack;
    // Pushed in reverse so that the first root is popped first. With roots A (children A1, A2) and
    // B, the visits run A, A1, A2, B.
    for (auto it = scene.Roots().rbegin(); it != scene.Roots().rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const engine::Transform* t = stack.back();
        stack.pop_back();
        h.Object(t->gameObject());
        for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it)
            stack.push_back(*it);
    }
    h.game.Value(engine::Random::GetState());
    WorldHash out;
    // The order must follow WorldHash::PartNames, because Differences pairs names and values by
    // index.
    out.parts = {h.transforms.Finish(), h.bodies.Finish(), h.health.Finish(), h.enemies.Finish(),
                 h.game.Finish()};
    return out;
}

std::uint64_t HashFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (sodium_init() < 0) return 0;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error code overloads report trouble through `ec` instead of throwing; an error ends the
    // walk and the function returns 0.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) return 0;
    // Directory iteration order is unspecified, so without sorting the same files could give
    // different hashes.
    std::sort(files.begin(), files.end());
    Part h;
    for (const fs::path& file : files) {
        // The path is taken relative to the folder and with forward slashes, so moving the folder
        // doesn't change the result. Both name and contents carry a length, which marks where one
        // ends and the other begins.
        h.Text(fs::relative(file, folder, ec).generic_string());
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        h.Text(bytes);
    }
    return h.Finish();
}

std::string WorldHash::Differences(const WorldHash& other) const {
    std::string out;
    // Puts the separator before each name but the first, so differing bodies and game give
    // "bodies, game".
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] != other.parts[i]) out += (out.empty() ? "" : ", ") + std::string(PartNames[i]);
    return out;
}

std::string HashText(std::uint64_t value) {
    // Sixteen digits and the terminating zero. Leading zeros are kept, so 255 becomes
    // "00000000000000ff".
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

// `value` stays untouched when the length or digit check fails.
bool ParseHashText(const std::string& text, std::uint64_t& value) {
    if (text.size() != 16) return false;
    // from_chars alone would accept uppercase digits too; this check keeps one spelling per value.
    // Sixteen hexadecimal digits are exactly 64 bits, so the conversion can't overflow.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && p == text.data() + text.size();
}
