/*
 * Exercises asset loading end to end: a test writes JSON files to a folder, loads them through a
 * database rooted there, builds objects in a scene and compares them with the JSON. Probe is the
 * main target, because its fields take many kinds of value and its Awake logs what it sees at that
 * moment. Folder, database and scene are new for each test, but the Awake log is one static list
 * shared by the whole process, so the fixture clears it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "AssetFolder.h"
#include "Probe.h"
#include "platform/assets/Instantiate.h"

using namespace engine;
using probe::AwakeLog;
using probe::Marker;
using probe::Probe;
using testing::ElementsAre;

namespace {

// GoogleTest builds a new fixture for each test, so cached assets and scene objects never carry
// over from one test to the next.
class AssetsTest : public testing::Test {
protected:
    // db is built from folder.Root(), which works because folder is declared, and so constructed,
    // before db.
    AssetsTest() : db(folder.Root()) {
        // Runs again for each test in the process, so registering the same type name repeatedly
        // has to be accepted.
        probe::RegisterProbeTypes();
        AwakeLog().clear();
    }
    // Keep this order: folder must exist before db, and destruction runs in reverse, so the scene
    // goes first and the folder last.
    AssetFolder folder;
    AssetDatabase db;
    Scene scene;
};

// Compares with a small tolerance, because positions and directions that pass through rotations
// and parent transforms pick up rounding error.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The first Probe in the JSON sets nearly all of the loadable fields, the second sets almost none,
// so one test covers both filling and keeping defaults.
TEST_F(AssetsTest, FillsEveryFieldKindAndKeepsDefaultsOfAbsentFields) {
    folder.Write("data/tuning.json", R"({"speed": 4.5, "levels": [1, 2, 3], "tint": "#FF000080"})");
    folder.Write("prefabs/bullet.json", R"({"name": "Bullet"})");
    folder.Write("prefabs/all.json", R"({
      // designers may comment their files
      "name": "All", "tag": "Enemy", "layer": 7,
      "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [{"type": "Probe",
        "_flag": true, "_count": -12, "_speed": 2.25, "_precise": 0.125, "_label": "all",
        "_v2": [1, 2], "_v3": [1, 2, 3], "_v4": [1, 2, 3, 4], "_rotation": [0, 90, 0],
        "_color": [0.5, 0.25, 1, 0.75], "_curve": {"keys": [[0, 0, 0, 0], [1, 10, 0, 0], [2, 5]]},
        "_mood": "Angry", "_weights": [0.5, 1.5], "_switches": [true, false, true],
        "_path": [{"point": [1, 0, 0], "wait": 2}, {"point": [0, 0, 5]}], "_home": {"wait": 3},
        "_tuning": "data/tuning.json", "_spawn": "prefabs/bullet.json"},
        {"type": "Probe", "enabled": false, "_color": "#336699"}]
    })");
    // Referenced files need no explicit load: the tuning data and the bullet prefab are found
    // through the paths stored in _tuning and _spawn.
    GameObject& go = Instantiate(scene, *db.LoadPrefab("prefabs/all.json"));

    EXPECT_EQ(go.Name(), "All");
    EXPECT_EQ(go.Tag(), "Enemy");
    EXPECT_EQ(go.Layer(), 7);
    ExpectNear(go.transform().Position(), {1, 2, 3});
    ExpectNear(go.transform().Forward(), {1, 0, 0}); // yaw 90 looks along +x
    ExpectNear(go.transform().LocalScale(), {2, 2, 2});

    std::vector<Probe*> probes;
    // The checks below rely on components coming back in the order the JSON lists them.
    go.GetComponents(probes);
    // ASSERT rather than EXPECT, since indexing into a shorter vector would be undefined
    // behaviour.
    ASSERT_EQ(probes.size(), 2u);
    const Probe& p = *probes[0];
    EXPECT_TRUE(p._flag);
    EXPECT_EQ(p._count, -12);
    EXPECT_FLOAT_EQ(p._speed, 2.25f);
    EXPECT_DOUBLE_EQ(p._precise, 0.125);
    EXPECT_EQ(p._label, "all");
    EXPECT_EQ(p._v2, Vector2(1, 2));
    EXPECT_EQ(p._v3, Vector3(1, 2, 3));
    EXPECT_EQ(p._v4, Vector4(1, 2, 3, 4));
    ExpectNear(p._rotation * axis::Forward, {1, 0, 0});
    EXPECT_EQ(p._color, Color(0.5f, 0.25f, 1, 0.75f));
    ASSERT_EQ(p._curve.Keys().size(), 3u);
    // Time 1 is exactly on the middle key, so the expected 10 doesn't depend on tangents. The last
    // key, [2, 5], leaves its tangents out and must still load.
    EXPECT_FLOAT_EQ(p._curve.Evaluate(1), 10);
    EXPECT_FLOAT_EQ(p._curve.Evaluate(5), 5); // clamped after the last key
    EXPECT_EQ(p._mood, probe::Mood::Angry);
    // The list from the file replaces the constructor's {9.0f}; appending would give three
    // elements.
    EXPECT_THAT(p._weights, ElementsAre(0.5f, 1.5f));
    EXPECT_THAT(p._switches, ElementsAre(true, false, true));
    ASSERT_EQ(p._path.size(), 2u);
    EXPECT_EQ(p._path[0].point, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(p._path[0].wait, 2);
    EXPECT_FLOAT_EQ(p._path[1].wait, 0); // record default
    EXPECT_FLOAT_EQ(p._home.wait, 3);
    ASSERT_TRUE(p._tuning);
    EXPECT_FLOAT_EQ(p._tuning->speed, 4.5f);
    EXPECT_THAT(p._tuning->levels, ElementsAre(1, 2, 3));
    // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(p._tuning->tint.a, 128.0f / 255, 1e-6f);
    ASSERT_TRUE(p._spawn);
    EXPECT_EQ(p._spawn->RootName(), "Bullet");
    EXPECT_TRUE(p.Enabled());

    // The second one keeps its constructor defaults except what the file sets.
    const Probe& q = *probes[1];
    EXPECT_FALSE(q.Enabled());
    // Six hex digits carry no alpha, and the result must then be opaque.
    EXPECT_EQ(q._color, Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    // 7, 1.5, "default" and {9.0f} are Probe's own member initializers, so changing those in
    // Probe.h breaks these lines.
    EXPECT_EQ(q._count, 7);
    EXPECT_FLOAT_EQ(q._speed, 1.5f);
    EXPECT_EQ(q._label, "default");
    EXPECT_THAT(q._weights, ElementsAre(9.0f));
    EXPECT_FALSE(q._tuning);
}

// Reference paths start at the root of the instance, not at the object that holds the field; ""
// and "." both name that root.
TEST_F(AssetsTest, ReferencesResolveByPathFromTheRootAndByComponentType) {
    // A reference is either a plain path or an object with "ref" and "component". Body lists a
    // Marker before its Probe, so a lookup that took the first component instead of the matching
    // type would fail.
    folder.Write("prefabs/squad.json", R"({
      "name": "Squad",
      "components": [{"type": "Probe", "_label": "leader", "_peer": "Body/Gun",
                      "_targetObject": "", "_targetTransform": "Body",
                      "_peers": ["Body", {"ref": "Body/Gun", "component": "Probe"}, "."]}],
      "children": [{"name": "Body", "components": [{"type": "Marker"}, {"type": "Probe", "_label": "body"}],
                    "children": [{"name": "Gun", "components": [{"type": "Probe", "_label": "gun", "_peer": ""}]}]}]
    })");
    auto prefab = db.LoadPrefab("prefabs/squad.json");
    GameObject& a = Instantiate(scene, *prefab);
    // A second instance of the same prefab shows whether references are resolved per instance or
    // leak from the first one.
    GameObject& b = Instantiate(scene, *prefab);

    Probe* leader = a.GetComponent<Probe>();
    Transform* body = a.transform().Find("Body");
    Transform* gun = a.transform().Find("Body/Gun");
    // The pointers are dereferenced below, so a failed lookup has to end the test here.
    ASSERT_TRUE(leader && body && gun);
    EXPECT_EQ(leader->_peer.Get(), gun->gameObject().GetComponent<Probe>());
    EXPECT_EQ(leader->_targetObject.Get(), &a);
    EXPECT_EQ(leader->_targetTransform.Get(), body);
    ASSERT_EQ(leader->_peers.size(), 3u);
    EXPECT_EQ(leader->_peers[0].Get(), body->gameObject().GetComponent<Probe>());
    EXPECT_EQ(leader->_peers[1].Get(), gun->gameObject().GetComponent<Probe>());
    EXPECT_EQ(leader->_peers[2].Get(), leader);
    // Gun's own _peer is "", yet it yields the leader on the root, which proves the path isn't
    // relative to Gun.
    EXPECT_EQ(gun->gameObject().GetComponent<Probe>()->_peer.Get(), leader);
    // Each instance's references stay inside that instance.
    EXPECT_EQ(b.GetComponent<Probe>()->_peer.Get(),
              b.transform().Find("Body/Gun")->gameObject().GetComponent<Probe>());
}

// Two path scopes meet here: references written in the prefab resolve inside the instance, while
// those written in the scene file, overrides and added children included, resolve from the scene's
// roots.
TEST_F(AssetsTest, PrefabInstanceWithOverridesAddedChildrenAndReferencesAcrossTheBoundary) {
    folder.Write("prefabs/enemy.json", R"({
      "name": "Enemy", "position": [0, 1, 0],
      "components": [{"type": "Probe", "_label": "enemy", "_speed": 3, "_count": 2, "_peer": "Body"}],
      "children": [{"name": "Body", "components": [{"type": "Probe", "_label": "body"}, {"type": "Marker", "_id": 1}]},
                   {"name": "Hat", "components": [{"type": "Probe", "_label": "hat"}]}]
    })");
    // The outer key of "overrides" is a path inside the prefab, "" being its root. The next key is
    // a component type, or "GameObject" for the object's own properties such as name and active.
    folder.Write("scenes/level.json", R"({"objects": [
      {"name": "Path", "components": [{"type": "Marker", "_id": 42}]},
      {"prefab": "prefabs/enemy.json", "name": "Enemy1", "position": [5, 0, 10],
       "overrides": {"": {"Probe": {"_speed": 8, "_targetObject": "Path"}},
                     "Body": {"Marker": {"_id": 7, "enabled": false}},
                     "Hat": {"GameObject": {"active": false, "name": "Cap"}}},
       "children": [{"name": "Extra", "components": [{"type": "Probe", "_label": "extra", "_peer": "Enemy1/Body"}]}]},
      {"prefab": "prefabs/enemy.json", "name": "Enemy2"},
      {"name": "Watcher", "components": [{"type": "Probe", "_label": "watcher", "_peer": "Enemy1/Body",
                                          "_peers": ["Enemy2", "Enemy1/Extra"]}]}
    ]})");
    // Roots come back in file order: 0 is Path, 1 is Enemy1, 2 is Enemy2 and 3 is Watcher.
    std::vector<GameObject*> roots = LoadScene(scene, "scenes/level.json", db);
    ASSERT_EQ(roots.size(), 4u);
    GameObject& e1 = *roots[1];
    EXPECT_EQ(e1.Name(), "Enemy1");
    ExpectNear(e1.transform().Position(), {5, 0, 10});
    ExpectNear(roots[2]->transform().Position(), {0, 1, 0}); // the prefab's own placement

    Probe* p1 = e1.GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p1->_speed, 8); // overridden
    EXPECT_EQ(p1->_count, 2);       // from the prefab
    EXPECT_EQ(p1->_label, "enemy");
    EXPECT_EQ(p1->_targetObject.Get(), roots[0]); // override paths start at the scene's roots
    // This "Body" was written in the prefab, so it is found under Enemy1 although the scene has no
    // root of that name.
    EXPECT_EQ(p1->_peer.Get(), e1.transform().Find("Body")->gameObject().GetComponent<Probe>());
    EXPECT_FLOAT_EQ(roots[2]->GetComponent<Probe>()->_speed, 3); // the other instance is untouched

    Marker* m1 = e1.transform().Find("Body")->gameObject().GetComponent<Marker>();
    EXPECT_EQ(m1->_id, 7);
    EXPECT_FALSE(m1->Enabled());
    // The override is keyed by the old name, Hat, but afterwards the child is found as Cap, and
    // Find returns it even though it is inactive.
    Transform* cap = e1.transform().Find("Cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_FALSE(cap->gameObject().ActiveSelf());

    Transform* extra = e1.transform().Find("Extra");
    ASSERT_NE(extra, nullptr);
    // Extra is added by the scene file, so its path has to name Enemy1 first, unlike the prefab's
    // own "Body".
    EXPECT_EQ(extra->gameObject().GetComponent<Probe>()->_peer.Get(),
              e1.transform().Find("Body")->gameObject().GetComponent<Probe>());
    Probe* watcher = roots[3]->GetComponent<Probe>();
    EXPECT_EQ(watcher->_peer.Get(), e1.transform().Find("Body")->gameObject().GetComponent<Probe>());
    ASSERT_EQ(watcher->_peers.size(), 2u);
    EXPECT_EQ(watcher->_peers[0].Get(), roots[2]->GetComponent<Probe>());
    // Extra isn't part of the prefab, so this holds only if references are resolved after added
    // children are attached.
    EXPECT_EQ(watcher->_peers[1].Get(), extra->gameObject().GetComponent<Probe>());
}

// Probe's Awake logs its peer's label and the size of the tree, so waking objects while the tree
// is still being built would show up as a smaller count or an unfilled label.
TEST_F(AssetsTest, AwakeRunsDepthFirstAfterTheWholeTreeIsBuiltAndFilled) {
    folder.Write("prefabs/tree.json", R"({
      "name": "Root", "components": [{"type": "Probe", "_label": "r", "_peer": "B/B1"}],
      "children": [
        {"name": "A", "components": [{"type": "Probe", "_label": "a"}],
         "children": [{"name": "A1", "components": [{"type": "Probe", "_label": "a1"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Probe", "_label": "off"}]},
        {"name": "B", "children": [{"name": "B1", "components": [{"type": "Probe", "_label": "b1"}]}]}]
    })");
    // The six are Root, A, A1, Off, B and B1. Off is counted while inactive but logs nothing, and
    // B logs nothing because it has no Probe.
    GameObject& root = Instantiate(scene, *db.LoadPrefab("prefabs/tree.json"));
    // Six objects exist at the first Awake, and the root already sees its peer's filled label.
    EXPECT_THAT(AwakeLog(), ElementsAre("Root:r peer=b1 tree=6", "A:a peer=- tree=6", "A1:a1 peer=- tree=6",
                                        "B1:b1 peer=- tree=6"));
    AwakeLog().clear();
    // Activating Off runs the Awake it missed; the single log entry also shows that the others
    // aren't woken twice.
    root.transform().Find("Off")->gameObject().SetActive(true);
    EXPECT_THAT(AwakeLog(), ElementsAre("Off:off peer=- tree=6"));
}

// Without a pose the prefab's position is local to the parent; with a pose the given position and
// rotation are in world space, whatever the parent.
TEST_F(AssetsTest, InstantiatePlacesUnderAParentAndAtAWorldPose) {
    folder.Write("prefabs/p.json",
                 R"({"name": "P", "position": [1, 0, 0], "components": [{"type": "Probe"}]})");
    auto prefab = db.LoadPrefab("prefabs/p.json");
    GameObject& holder = scene.CreateObject("Holder");
    holder.transform().SetPosition({0, 0, 10});
    GameObject& local = Instantiate(scene, *prefab, &holder.transform());
    EXPECT_EQ(local.transform().Parent(), &holder.transform());
    // Local (1, 0, 0) under a holder at (0, 0, 10) gives world (1, 0, 10).
    ExpectNear(local.transform().Position(), {1, 0, 10});
    GameObject& placed = Instantiate(scene, *prefab, Vector3(3, 4, 5), Euler(0, 180, 0), &holder.transform());
    EXPECT_EQ(placed.transform().Parent(), &holder.transform());
    // Read as local, the pose would land at (3, 4, 15).
    ExpectNear(placed.transform().Position(), {3, 4, 5});
    ExpectNear(placed.transform().Forward(), {0, 0, -1});
}

TEST_F(AssetsTest, AssetsAreSharedByPathUntilNobodyHoldsThem) {
    folder.Write("prefabs/p.json", R"({"name": "P"})");
    folder.Write("data/t.json", R"({"speed": 2})");
    auto a = db.LoadPrefab("prefabs/p.json");
    // The path is normalized before the lookup, so "prefabs/./p.json" gives the same object
    // instead of a second copy.
    EXPECT_EQ(a, db.LoadPrefab("prefabs/./p.json"));
    auto t = db.Load<probe::Tuning>("data/t.json");
    EXPECT_EQ(t, db.Load<probe::Tuning>("data/t.json"));
    // Four loads, two distinct files, two cache entries.
    EXPECT_EQ(db.CachedCount(), 2u);
    t.reset();
    // The count is checked after UnloadUnused, which drops just the entries that have no holder
    // outside the cache.
    db.UnloadUnused();
    EXPECT_EQ(db.CachedCount(), 1u); // the prefab is still held
    a.reset();
    db.UnloadUnused();
    EXPECT_EQ(db.CachedCount(), 0u);
}

TEST_F(AssetsTest, DestroyingAnInstanceRemovesItsWholeTree) {
    folder.Write("prefabs/p.json",
                 R"({"name": "P", "children": [{"name": "C", "components": [{"type": "Probe"}]}]})");
    GameObject& go = Instantiate(scene, *db.LoadPrefab("prefabs/p.json"));
    // The handle points at a component on the child while only the root is destroyed, so it turns
    // false only if destruction reaches down the tree.
    Handle<Probe> child(go.transform().Find("C")->gameObject().GetComponent<Probe>());
    ASSERT_TRUE(child);
    scene.Destroy(&go);
    // The checks come after the end-of-frame step, so nothing is promised about the state between
    // Destroy and this call.
    scene.RunEndOfFrame();
    EXPECT_FALSE(child);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// Validate reports values that can't be resolved, and must leave both the scene and the Awake log
// untouched.
TEST_F(AssetsTest, ValidateChecksFieldsWithoutWakingAnything) {
    folder.Write("prefabs/ok.json", R"({"components": [{"type": "Probe", "_peer": ""}]})");
    folder.Write("prefabs/bad.json",
                 R"({"children": [{"components": [{"type": "Probe", "_peer": "Nowhere"}]}]})");
    // An empty path names the root, which has a Probe here, so the reference is valid.
    EXPECT_NO_THROW(Validate(*db.LoadPrefab("prefabs/ok.json")));
    auto bad = db.LoadPrefab("prefabs/bad.json"); // loading checks the tree, not field values
    try {
        Validate(*bad);
        // Reached only when Validate doesn't throw; without it a silent success would pass the
        // test.
        FAIL() << "no error";
    } catch (const AssetError& e) {
        // The error names the exact place in the JSON, with indices counted from 0.
        EXPECT_EQ(e.JsonPath(), "children[0].components[0]._peer");
    }
    EXPECT_TRUE(AwakeLog().empty());
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

} // namespace
