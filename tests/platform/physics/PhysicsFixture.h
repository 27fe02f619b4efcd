/*
 * Gives physics tests a scene that holds a PhysicsWorld, helpers that place solid objects in it,
 * and a component that logs contact callbacks. A test builds its objects, calls Steps to let time
 * pass, then reads transforms, queries or the log. Simulated time advances only through Steps, so
 * a test that never calls it queries objects exactly where it put them.
 */
#pragma once
// A real Bullet world in a real scene, stepped by hand at the fixed 0.02 s step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/support/SceneWith.h"

namespace engine::test {

// Records the physics callbacks its object receives.
struct ContactRecorder : Component {
    struct Entry {
        std::string what;  // "collision-enter", "collision-exit", "trigger-enter", "trigger-exit"
        std::string other; // the other party's object (collisions) or collider object (triggers)
        Vector3 impulse{0};
    };
    // Entries stand in order of arrival and hold copies of names, not pointers, so they can be
    // read after the other object is destroyed.
    std::vector<Entry> log;
    int Count(std::string_view what) const {
        int n = 0;
        for (const Entry& e : log)
            n += e.what == what;
        return n;
    }
    void OnCollisionEnter(const Collision& c) override {
        log.push_back({"collision-enter", c.gameObject->Name(), c.impulse});
    }
    void OnCollisionExit(const Collision& c) override {
        log.push_back({"collision-exit", c.gameObject->Name(), c.impulse});
    }
    void OnTriggerEnter(Collider& c) override { log.push_back({"trigger-enter", c.gameObject().Name(), {}}); }
    void OnTriggerExit(Collider& c) override { log.push_back({"trigger-exit", c.gameObject().Name(), {}}); }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Physics settings are static and outlive the scene, so they are reset on both sides of a
    // test; otherwise a changed gravity would leak into the next one.
    void SetUp() override { Physics::ResetSettings(); }
    void TearDown() override { Physics::ResetSettings(); }

    PhysicsWorld& World() { return scene.Service<PhysicsWorld>(); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            World().Step(0.02f);
    }
    // No Rigidbody is added, so the box stays where it is placed.
    GameObject& Box(const std::string& name, const Vector3& position, const Vector3& size) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        go.AddComponent<BoxCollider>().SetSize(size);
        return go;
    }
    // The top face lies at y = -0.5 + 1/2 = 0.
    GameObject& Floor() { return Box("floor", Vector3(0, -0.5f, 0), Vector3(50, 1, 50)); }
    GameObject& Ball(const std::string& name, const Vector3& position, float radius = 0.5f, float mass = 1) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        go.AddComponent<SphereCollider>().SetRadius(radius);
        go.AddComponent<Rigidbody>().SetMass(mass);
        return go;
    }

    SceneWith<engine::PhysicsWorld> scene;
};

} // namespace engine::test
