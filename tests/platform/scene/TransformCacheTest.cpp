// World values are cached on each Transform: whatever moves a transform or one of its ancestors, or
// changes its parent, every world read below it afterwards sees the change. Each case reads every
// world value first (so the caches are warm), changes the hierarchy one way, then compares the world
// values of the objects below with a composition of their local values done here from scratch, and
// checks that the hierarchy version (cached with them) changed exactly below what was touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/scene/Scene.h"

using namespace engine;

namespace {

// root -> mid -> leaf -> tip, and a second root `other`, all placed, turned and scaled unevenly.
struct Rig {
    // Must come first: the initialisers below run in declaration order and create their objects in
    // this scene, which owns what the references point to.
    Scene scene;
    Transform& root = Place("root", nullptr, {1, 2, 3}, Euler(10, 20, 30), {1, 2, 1});
    Transform& mid = Place("mid", &root, {0, 1, -2}, Euler(0, 45, 0), {2, 2, 2});
    Transform& leaf = Place("leaf", &mid, {3, 0, 0}, Euler(-30, 0, 15), {1, 0.5f, 1});
    Transform& tip = Place("tip", &leaf, {0, 0, 1}, Euler(0, 0, 90), {1, 1, 1});
    Transform& other = Place("other", nullptr, {-4, 0, 7}, Euler(0, -60, 0), {0.5f, 0.5f, 0.5f});

    // The parent is set at creation and the values afterwards, so position, rotation and scale are
    // all relative to that parent.
    Transform& Place(const char* name, Transform* parent, Vector3 p, Quaternion q, Vector3 s) {
        Transform& t = scene.CreateObject(name, parent).transform();
        t.SetLocalPosition(p);
        t.SetLocalRotation(q);
        t.SetLocalScale(s);
        return t;
    }
};

// The world matrix composed afresh from local values up the chain.
Matrix4x4 Composed(const Transform& t) {
    const Matrix4x4 local = TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // The parent goes on the left, so for tip the product is root * mid * leaf * tip and a point
    // passes through the tip's own values first.
    return t.Parent() ? Composed(*t.Parent()) * local : local;
}
Quaternion ComposedRotation(const Transform& t) {
    return t.Parent() ? ComposedRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}
// Multiplies axis by axis and takes no account of rotation. For leaf: (1, 2, 1) * (2, 2, 2) * (1,
// 0.5, 1) = (2, 2, 2).
Vector3 ComposedScale(const Transform& t) {
    return t.Parent() ? ComposedScale(*t.Parent()) * t.LocalScale() : t.LocalScale();
}

// The results are thrown away; the calls are made to fill the caches, so that a change which fails
// to invalidate one leaves a stale value to be caught.
void ReadEverything(const Transform& t) {
    (void)t.Position();
    (void)t.Rotation();
    (void)t.LossyScale();
    (void)t.LocalToWorldMatrix();
    (void)t.WorldToLocalMatrix();
}

void ExpectFollows(const Transform& t, const std::string& what) {
    SCOPED_TRACE(what + ", " + t.gameObject().Name());
    const Matrix4x4 m = Composed(t);
    // glm matrices are indexed by column first, then row.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(t.LocalToWorldMatrix()[c][r], m[c][r], 1e-4f);
    EXPECT_NEAR(Distance(t.Position(), MultiplyPoint(m, Vector3(0))), 0.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // its absolute value is compared.
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), glm::normalize(ComposedRotation(t)))), 1.0f, 1e-5f);
    EXPECT_NEAR(Distance(t.LossyScale(), ComposedScale(t)), 0.0f, 1e-5f);
    // A point off the origin with three different coordinates, since the origin alone would not
    // show errors in rotation or scale.
    const Vector3 probe(0.3f, -1.2f, 2.5f);
    EXPECT_NEAR(Distance(t.TransformPoint(probe), MultiplyPoint(m, probe)), 0.0f, 1e-4f);
    // Going out and back through the inverse builds up more rounding error, so the tolerance is
    // wider here.
    EXPECT_NEAR(Distance(t.InverseTransformPoint(MultiplyPoint(m, probe)), probe), 0.0f, 1e-3f);
    EXPECT_NEAR(Distance(t.TransformDirection(axis::Forward), t.Forward()), 0.0f, 1e-5f);
}

struct Change {
    const char* name;
    std::function<void(Rig&)> apply;
    std::vector<std::string> touched; // the transforms the change sets values or a parent on
    // Turned off for a case that should leave the tip where it was, which would otherwise fail the
    // check that something moved.
    bool movesTheTip = true;
};

// Walks from the transform up to its root, so a name matches the transform itself or an ancestor.
bool BelowOrAt(const Transform& t, const std::vector<std::string>& names) {
    for (const Transform* a = &t; a; a = a->Parent())
        if (std::find(names.begin(), names.end(), a->gameObject().Name()) != names.end()) return true;
    return false;
}
// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class TransformCacheTest : public ::testing::TestWithParam<Change> {};

TEST_P(TransformCacheTest, WorldValuesBelowFollowTheChange) {
    Rig rig;
    const std::vector<Transform*> all = {&rig.root, &rig.mid, &rig.leaf, &rig.tip, &rig.other};
    std::vector<std::uint64_t> versions;
    // Versions are noted after the reads, so a difference found later comes from the change and
    // not from warming the caches.
    for (Transform* t : all) {
        ReadEverything(*t);
        versions.push_back(t->HierarchyVersion());
    }
    const Vector3 tipBefore = rig.tip.Position();
    GetParam().apply(rig);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ExpectFollows(*all[i], GetParam().name);
        // Comparing two booleans checks both directions. For "local position" on mid, the versions
        // of mid, leaf and tip must change while root and other keep theirs. The parent chain is
        // walked after the change, so a reparented transform is judged by its new ancestors.
        EXPECT_EQ(all[i]->HierarchyVersion() != versions[i], BelowOrAt(*all[i], GetParam().touched))
            << "hierarchy version of " << all[i]->gameObject().Name();
    }
    if (GetParam().movesTheTip) {
        // Without this, a case whose change did nothing would pass the value comparison, because
        // unchanged caches still match unchanged locals.
        EXPECT_GT(Distance(rig.tip.Position(), tipBefore), 1e-3f) << "the case moved nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfMoving, TransformCacheTest,
    ::testing::Values(
        Change{"local position",
               [](Rig& r) {
                   r.mid.SetLocalPosition({5, -1, 2});
               },
               {"mid"}},
        Change{"world position",
               [](Rig& r) {
                   r.root.SetPosition({-3, 4, 0});
               },
               {"root"}},
        Change{"local rotation", [](Rig& r) { r.mid.SetLocalRotation(Euler(0, -70, 20)); }, {"mid"}},
        Change{"world rotation", [](Rig& r) { r.root.SetRotation(Euler(35, 0, 0)); }, {"root"}},
        Change{"euler angles",
               [](Rig& r) {
                   r.mid.SetLocalEulerAngles({0, 0, 80});
               },
               {"mid"}},
        Change{"local scale",
               [](Rig& r) {
                   r.mid.SetLocalScale({3, 1, 0.5f});
               },
               {"mid"}},
        Change{"translate",
               [](Rig& r) {
                   r.root.Translate({0, 0, 4});
               },
               {"root"}},
        Change{"rotate",
               [](Rig& r) {
                   // The turn is given in world space, although mid has a rotated parent.
                   r.mid.Rotate({0, 90, 0}, Space::World);
               },
               {"mid"}},
        Change{"rotate around",
               [](Rig& r) {
                   r.root.RotateAround({0, 0, 0}, axis::Up, 50);
               },
               {"root"}},
        Change{"look at",
               [](Rig& r) {
                   r.mid.LookAt({10, 3, 10});
               },
               {"mid"}},
        Change{"position and rotation",
               [](Rig& r) {
                   r.root.SetPositionAndRotation({2, 2, 2}, Euler(0, 180, 0));
               },
               {"root"}},
        Change{"reparent keeping the world placement",
               [](Rig& r) { r.mid.SetParent(&r.other, true); },
               {"mid"},
               false},
        Change{"reparent keeping the world placement, then the new parent moves",
               [](Rig& r) {
                   // Two changes with no read in between: mid must follow its new parent's later
                   // move, not keep the placement it was reparented with.
                   r.mid.SetParent(&r.other, true);
                   r.other.SetLocalPosition({0, -5, 0});
               },
               {"mid", "other"}},
        Change{
            "reparent keeping the local values", [](Rig& r) { r.mid.SetParent(&r.other, false); }, {"mid"}},
        Change{
            "unparent keeping the local values", [](Rig& r) { r.leaf.SetParent(nullptr, false); }, {"leaf"}},
        Change{"new parent moved after",
               [](Rig& r) {
                   // Here leaf and tip leave mid's branch, so moving other must reach them while
                   // root and mid keep their versions.
                   r.leaf.SetParent(&r.other, false);
                   r.other.SetLocalScale({2, 2, 2});
               },
               {"leaf", "other"}}),
    [](const ::testing::TestParamInfo<Change>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "local position" becomes
        // "local_position". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(TransformCache, ReparentKeepingTheWorldPlacementLeavesTheObjectWhereItWas) {
    Rig rig;
    // Copies taken before the move, as a reference could follow the transform to its new values.
    const Vector3 position = rig.leaf.Position();
    const Quaternion rotation = rig.leaf.Rotation();
    rig.leaf.SetParent(&rig.other, true);
    EXPECT_NEAR(Distance(rig.leaf.Position(), position), 0.0f, 1e-4f);
    // Scale is left out: uneven scales under rotated parents can produce shear, which a position,
    // rotation and scale cannot always reproduce.
    EXPECT_NEAR(std::abs(glm::dot(rig.leaf.Rotation(), rotation)), 1.0f, 1e-5f);
}

} // namespace
