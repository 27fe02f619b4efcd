/*
 * Checks the render layer without a window: projection, visibility, materials, decals, frame
 * gathering, meshes, rigs, particles and trails. The base fixture owns a fresh scene for each
 * test, and its helpers put cameras and boxes in it. The effects fixture adds a frame loop over
 * that same scene, since particles and trails change only as frames are stepped. Tests about
 * drawing install a RenderSystem on the scene first, then read the counts of the last frame or
 * build a frame and look inside it. Time and screen size are global, so the fixture sets them
 * before each test.
 */
#include <gtest/gtest.h>

#include "platform/app/FrameLoop.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rig.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"

using namespace engine;

namespace {

// Compares axis by axis, so the tolerance bounds each component and not the distance between the
// points. A failure is reported at these lines, not at the caller's, and the test goes on.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// GoogleTest builds a new fixture object for each test, so objects left in the scene never reach
// the next one.
class RenderTest : public ::testing::Test {
protected:
    // The pixel values expected below depend on this size: the centre (270, 480) is half of 540 x
    // 960.
    void SetUp() override {
        Time::Reset();
        Screen::SetSize(540, 960);
    }
    // Some tests resize the screen; this keeps their size from leaking into whatever runs next in
    // the same process.
    void TearDown() override { Screen::SetSize(540, 960); }
    // The scene owns the camera, and the reference is for use within the test. The default tag is
    // the one Camera::Main prefers; pass another to make a camera that is only a fallback.
    Camera& MakeCamera(Vector3 position, Vector3 euler, const char* tag = "MainCamera") {
        GameObject& go = scene.CreateObject("Camera");
        go.SetTag(tag);
        go.transform().SetPosition(position);
        go.transform().SetEulerAngles(euler);
        return go.AddComponent<Camera>();
    }
    // A unit cube centred on the position, so it reaches 0.5 to each side. Each call makes a new
    // material, so two boxes share one only when a test sets that up.
    MeshRenderer& MakeBox(const char* name, Vector3 position, Color color = Color::White()) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        go.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(PrimitiveType::Cube));
        auto& r = go.AddComponent<MeshRenderer>();
        r.SetSharedMaterial(std::make_shared<Material>(color));
        return r;
    }
    Scene scene;
};

// ---- projection ----

struct Pose {
    // Becomes part of the test's name through the generator below, so it must be unique among the
    // poses and hold only letters and digits.
    const char* name;
    Vector3 position, euler;
    int width, height;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pose.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Pose& p, std::ostream* os) {
    *os << p.name;
}

// Takes both the scene helpers and the parameter, so the screen is set up anew for each pose.
class ProjectionRoundTrip : public RenderTest, public ::testing::WithParamInterface<Pose> {};

TEST_P(ProjectionRoundTrip, WorldToScreenToWorldAtDepthReturnsThePoint) {
    const Pose pose = GetParam();
    Screen::SetSize(pose.width, pose.height);
    Camera& cam = MakeCamera(pose.position, pose.euler);
    const Vector3 points[] = {{0, 0, 0}, {3, -1, 12}, {-7, 4, 25}, {0.5f, 0.25f, 2}};
    for (const Vector3& offset : points) {
        // The offsets are in the camera's own axes and are pushed 5 units forward before being
        // turned into the world. The depths are therefore 5, 17, 30 and 7 for every pose, and no
        // point falls on or behind the camera, where projection could not be undone.
        const Vector3 world = pose.position + cam.transform().Rotation() * (offset + Vector3(0, 0, 5));
        const Vector3 screen = cam.WorldToScreenPoint(world);
        // z is the distance in front of the camera along its forward axis.
        EXPECT_NEAR(screen.z, Dot(world - pose.position, cam.transform().Forward()), 1e-3f);
        ExpectNear(cam.ScreenToWorldPoint(screen), world, 2e-3f);
        const Vector3 viewport = cam.WorldToViewportPoint(world);
        ExpectNear(cam.ViewportToWorldPoint(viewport), world, 2e-3f);
        // Here x and y are in pixels, so the tolerance is a hundredth of a pixel, while the checks
        // above it are in world units.
        ExpectNear(cam.ViewportToScreenPoint(viewport), screen, 1e-2f);
    }
}

// The poses cover narrow and wide aspects (540/960 is about 0.56, 1280/720 about 1.78), a roll
// about the view axis, and a pitch of 90 degrees, where Euler angles degenerate.
INSTANTIATE_TEST_SUITE_P(Poses, ProjectionRoundTrip,
                         ::testing::Values(Pose{"Identity", {0, 0, 0}, {0, 0, 0}, 540, 960},
                                           Pose{"TopDownFollow", {0, 11, -10}, {48, 0, 0}, 540, 960},
                                           Pose{"TurnedLandscape", {4, 2, -3}, {10, 135, 5}, 1280, 720},
                                           Pose{"StraightDown", {1, 30, 2}, {90, 0, 0}, 300, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, ProjectionFollowsScreenAxesAndAspect) {
    // With no offset and no turn, world axes and view axes agree, so the points below can be read
    // as view coordinates.
    Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    // Straight ahead is the screen centre; right is +x, up is +y (origin bottom-left).
    ExpectNear(cam.WorldToScreenPoint({0, 0, 10}), {270, 480, 10}, 1e-3f);
    EXPECT_GT(cam.WorldToScreenPoint({1, 0, 10}).x, 270);
    EXPECT_GT(cam.WorldToScreenPoint({0, 1, 10}).y, 480);
    // The top edge of the view is at half the vertical field of view.
    const float top = 10 * std::tan(30 * Deg2Rad);
    // At depth 10 the half-height is 10 * tan(30°), about 5.77. The half-width is that times the
    // aspect, 5.77 * 0.5625 or about 3.25. Viewport coordinates reach 1 at the top and right
    // edges.
    EXPECT_NEAR(cam.WorldToViewportPoint({0, top, 10}).y, 1.0f, 1e-4f);
    EXPECT_NEAR(cam.WorldToViewportPoint({top * 540.0f / 960.0f, 0, 10}).x, 1.0f, 1e-4f);
    // The camera follows the new size without being told. The vertical field of view stays fixed
    // and the width grows: at aspect 2 the right edge at depth 10 is at about 11.55.
    Screen::SetSize(1000, 500);
    EXPECT_FLOAT_EQ(cam.Aspect(), 2.0f);
    EXPECT_NEAR(cam.WorldToViewportPoint({top * 2, 0, 10}).x, 1.0f, 1e-4f);
    // A point behind the camera has a negative depth.
    EXPECT_LT(cam.WorldToViewportPoint({0, 0, -5}).z, 0);
}

TEST_F(RenderTest, ScreenPointToRayPassesThroughTheScreenPoint) {
    Camera& cam = MakeCamera({0, 11, -10}, {48, 0, 0});
    const Ray ray = cam.ScreenPointToRay({100, 700, 0});
    // Any point on the ray must project back to the pixel it came from; 15 is an arbitrary
    // distance. Depth is not compared, because distance along a slanted ray differs from depth
    // along the forward axis.
    const Vector3 along = ray.GetPoint(15);
    const Vector3 s = cam.WorldToScreenPoint(along);
    EXPECT_NEAR(s.x, 100, 0.05f);
    EXPECT_NEAR(s.y, 700, 0.05f);
    EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedEnabledCamera) {
    EXPECT_EQ(Camera::Main(scene), nullptr);
    Camera& other = MakeCamera({0, 0, 0}, {0, 0, 0}, "Untagged");
    EXPECT_EQ(Camera::Main(scene), &other);
    // Made after the untagged camera, so it can win only by its tag and not by being first in the
    // scene.
    Camera& main = MakeCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
    EXPECT_EQ(Camera::Main(scene), &main);
    main.SetEnabled(false);
    EXPECT_EQ(Camera::Main(scene), &other);
    // Enabled again first, so that the inactive object alone is what rules the camera out in the
    // next check.
    main.SetEnabled(true);
    main.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(scene), &other);
}

// ---- visibility ----

TEST_F(RenderTest, VisibilityIsAFrustumTestOfTheBounds) {
    Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    struct Case {
        Vector3 position;
        bool visible;
    } cases[] = {
        {{0, 0, 10}, true},    // ahead
        {{0, 0, -10}, false},  // behind
        {{40, 0, 10}, false},  // far to the side
        {{3.2f, 0, 10}, true}, // box edge pokes into the view (half-width at z 10 is ~3.25)
        {{0, 0, 2000}, false}, // beyond the far plane
    };
    for (const Case& c : cases) {
        MeshRenderer& box = MakeBox("Box", c.position);
        EXPECT_EQ(box.IsVisibleFrom(cam), c.visible) << c.position.x << "," << c.position.z;
        // No camera is passed here. The scene has only the one made above, so both questions must
        // get the same answer.
        EXPECT_EQ(box.IsVisible(), c.visible);
        // Being disabled hides even a box that stands in the view.
        box.SetEnabled(false);
        EXPECT_FALSE(box.IsVisible());
    }
}

// ---- materials ----

TEST_F(RenderTest, OwnMaterialIsACopyAndEmissionNeedsTheKeyword) {
    auto shared = std::make_shared<Material>(Color(0.2f, 0.4f, 0.6f, 1));
    MeshRenderer& a = MakeBox("A", {0, 0, 0});
    MeshRenderer& b = MakeBox("B", {0, 0, 0});
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);
    // The first call gives this renderer a material of its own, so the changes that follow must
    // not show in the shared one or in the other box.
    Material& own = a.GetMaterial();
    own.SetColor(Color::Red());
    own.SetColor("_EmissionColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(shared->GetColor(), Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(b.DrawMaterial().get(), shared.get());
    EXPECT_EQ(&a.GetMaterial(), &own); // the same instance from then on
    // The emission colour is already stored, but it counts as black until the keyword is switched
    // on.
    EXPECT_EQ(own.EffectiveEmission(), Color(0, 0, 0, 0));
    own.EnableKeyword("_EMISSION");
    EXPECT_EQ(own.EffectiveEmission(), Color(0.5f, 0.5f, 0.5f, 0.5f));
    own.DisableKeyword("_EMISSION");
    EXPECT_FALSE(own.IsKeywordEnabled("_EMISSION"));
    own.SetFloat("_Arc2", 270);
    EXPECT_FLOAT_EQ(own.GetFloat("_Arc2"), 270);
    EXPECT_TRUE(own.HasProperty("_Arc2"));
    // A property set on the copy does not appear on the material it was copied from.
    EXPECT_FALSE(shared->HasProperty("_Arc2"));
}

// ---- decals ----

TEST_F(RenderTest, DecalBoxSpansItsSizeAndDepthAlongItsForward) {
    auto& decal = scene.CreateObject("Decal").AddComponent<DecalProjector>();
    decal.transform().SetPosition({0, 1, 0});
    decal.transform().SetRotation(LookRotation({0, 0, 1})); // facing a wall at z 1.5
    decal.SetOrthographicSize(1.0f);
    // Distances along the forward axis from the decal's position. With the decal at z 0 the box
    // runs from z -0.5 to 3, so it is 3.5 deep with its centre at 1.25.
    decal.SetClipPlanes(-0.5f, 3.0f);
    decal.transform().SetLocalScale(Vector3(5)); // ignored
    const Matrix4x4 m = decal.WorldToBoxMatrix();
    // The matrix maps the projection volume to a unit cube around the origin, so inside means
    // within 0.5 on each axis. For x 0.9 and a full width of 2 that gives 0.45, inside; x 1.1
    // gives 0.55, outside. For z 3.1 it is (3.1 - 1.25) / 3.5, about 0.53, also outside.
    auto inside = [&](Vector3 p) {
        const Vector3 q = MultiplyPoint(m, p);
        return std::fabs(q.x) <= 0.5f && std::fabs(q.y) <= 0.5f && std::fabs(q.z) <= 0.5f;
    };
    EXPECT_TRUE(inside({0.9f, 1.9f, 1.5f}));  // on the wall, within the size
    EXPECT_FALSE(inside({1.1f, 1.0f, 1.5f})); // beyond the half-width
    EXPECT_FALSE(inside({0, 1, 3.1f}));       // beyond the far plane
    EXPECT_TRUE(inside({0, 1, -0.4f}));
    EXPECT_FALSE(inside({0, 1, -0.6f}));                 // behind the near plane
    EXPECT_GT(decal.DrawMaterial()->GetColor().r, 0.5f); // blood red by default
    // The culling box is the projection volume's own box here (axis-aligned): x +/-1, y 0..2,
    // z -0.5..3.
    const Aabb bounds = decal.WorldBounds();
    EXPECT_NEAR(Distance(bounds.Min(), {-1, 0, -0.5f}), 0, 1e-4f);
    EXPECT_NEAR(Distance(bounds.Max(), {1, 2, 3}), 0, 1e-4f);
}

TEST_F(RenderTest, FrameCarriesEachDecalsIgnoredLayersAndEachRenderersLayer) {
    MakeCamera({0, 8, -8}, {40, 0, 0});
    RenderSystem& rs = RenderSystem::InstallNull(scene);
    MeshRenderer& box = MakeBox("Enemy Body", {0, 0.5f, 0});
    box.gameObject().SetLayer(7);
    auto& decal = scene.CreateObject("Decal").AddComponent<DecalProjector>();
    decal.transform().SetPosition({0, 1, 0});
    // One bit per layer number: bit 7 matches the box's layer, and bit 31 checks that the top of
    // the mask survives the trip into the frame.
    decal.SetIgnoreLayers((1u << 7) | (1u << 31));
    const FrameData frame = rs.BuildFrame(Camera::Main(scene));
    ASSERT_EQ(frame.decals.size(), 1u);
    EXPECT_EQ(frame.decals[0].ignoreLayers, (1u << 7) | (1u << 31));
    // The box is still in the frame although the decal ignores its layer: gathering only passes on
    // the mask and the layer, and leaves comparing them to the backend.
    ASSERT_EQ(frame.opaque.size(), 1u);
    EXPECT_EQ(frame.opaque[0].layer, 7);
}

// Hands nothing on; counts what it was handed.
class CountingBackend final : public RenderBackend {
public:
    // The count stays with the test because ownership of the backend passes to the RenderSystem.
    // The counter must outlive the last Render call.
    explicit CountingBackend(int& frames) : _frames(frames) {}
    void Render(const FrameData&) override { ++_frames; }
    bool ReadPixels(int&, int&, std::vector<std::uint8_t>&) override { return false; }
    const char* Name() const override { return "counting"; }

private:
    int& _frames;
};

TEST_F(RenderTest, FramesNotGatheredReachNoBackendAndDropTheirDebugLines) {
    MakeCamera({0, 8, -8}, {40, 0, 0});
    MakeBox("Box", {0, 0.5f, 0});
    int handed = 0;
    RenderSystem& rs = RenderSystem::Install(scene, std::make_unique<CountingBackend>(handed));
    rs.Render();
    ASSERT_EQ(rs.LastStats().opaqueDraws, 1);
    rs.SetGathering(false);
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, Color::White());
    rs.Render();
    EXPECT_EQ(handed, 1);
    // A frame that is not gathered still counts as rendered, but its statistics read zero instead
    // of keeping those of the frame before.
    EXPECT_EQ(rs.FramesRendered(), 2);
    EXPECT_EQ(rs.LastStats().opaqueDraws, 0);
    // The line belonged to the frame that was not gathered: it is not drawn later.
    rs.SetGathering(true);
    EXPECT_TRUE(rs.BuildFrame(Camera::Main(scene)).lines.empty());
    // A backend put in charge later (a window) gets its frames.
    rs.SetGathering(false);
    // Installing again on the same scene keeps the existing system, so the earlier reference stays
    // valid; its backend is replaced and gathering comes back on. Both backends add to the same
    // counter, which therefore goes from 1 to 2.
    RenderSystem::Install(scene, std::make_unique<CountingBackend>(handed));
    EXPECT_TRUE(rs.Gathering());
    rs.Render();
    EXPECT_EQ(handed, 2);
}

// ---- primitives and rigs ----

TEST_F(RenderTest, PrimitivesHaveTheUsualSizes) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    } cases[] = {{PrimitiveType::Cube, {1, 1, 1}},    {PrimitiveType::Sphere, {1, 1, 1}},
                 {PrimitiveType::Capsule, {1, 2, 1}}, {PrimitiveType::Cylinder, {1, 2, 1}},
                 {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}}};
    for (const Case& c : cases) {
        const auto mesh = Mesh::Primitive(c.type);
        ASSERT_TRUE(mesh);
        // Extents are half sizes, so a capsule 2 high has a y extent of 1.
        ExpectNear(mesh->Bounds().extents * 2.0f, c.size, 1e-4f);
        ExpectNear(mesh->Bounds().center, Vector3(0), 1e-4f);
        for (int i : mesh->Triangles())
            ASSERT_LT(i, mesh->VertexCount());
        // Looking a primitive up by its name must give the very same mesh object, not an equal
        // copy.
        EXPECT_EQ(Mesh::PrimitiveByName(mesh->Name()), mesh);
    }
    EXPECT_EQ(Mesh::PrimitiveByName("Teapot"), nullptr);
}

TEST_F(RenderTest, RigHasNamedBonesAndIsBuiltOnce) {
    GameObject& root = scene.CreateObject("Enemy");
    const CharacterRig rig = BuildPrimitiveRig(root);
    ASSERT_TRUE(rig.Complete());
    EXPECT_EQ(rig.head->gameObject().Name(), "Head");
    EXPECT_TRUE(rig.leftHand->IsChildOf(*rig.leftForearm));
    EXPECT_TRUE(rig.leftForearm->IsChildOf(*rig.leftArm));
    EXPECT_GT(rig.head->Position().y, rig.hips->Position().y);
    EXPECT_LT(rig.leftHand->Position().x, 0); // left is -x
    const std::size_t renderers = root.GetComponentsInChildren<MeshRenderer>().size();
    EXPECT_EQ(renderers, 11u);
    // A second call must find the bones already there: the head is the same one and the renderer
    // count stays at 11.
    const CharacterRig again = BuildPrimitiveRig(root);
    EXPECT_EQ(again.head, rig.head);
    EXPECT_EQ(root.GetComponentsInChildren<MeshRenderer>().size(), renderers);
    EXPECT_TRUE(FindRig(root.transform()).Complete());
    // Turning a bone swings its limb about the joint.
    const Vector3 before = rig.leftHand->Position();
    rig.leftArm->SetLocalEulerAngles({0, 0, -90});
    EXPECT_GT(Distance(before, rig.leftHand->Position()), 0.5f);
    // The hand stays exactly both arm lengths from the shoulder joint, so the arm is straight and
    // the turn has moved it without stretching it.
    EXPECT_NEAR(Distance(rig.leftArm->Position(), rig.leftHand->Position()), UpperArmLength + ForearmLength,
                1e-4f);
}

// ---- effects ----

// Effects of the tests' own (the game's live in its assets).
ParticleSettings BurstEffect(int count, float lifetime, bool additive = false) {
    ParticleSettings s;
    s.duration = 0.1f;
    // Each particle lives between half and all of the given time: 0.8 gives 0.4 to 0.8 s. No
    // particle of the burst outlasts the full value.
    s.lifetime = {lifetime * 0.5f, lifetime};
    s.bursts = {{0.0f, count}};
    s.additive = additive;
    return s;
}
ParticleSettings TrickleEffect() {
    ParticleSettings s;
    s.looping = true;
    s.lifetime = {0.6f, 0.8f};
    // At 8 a second and lives of 0.6 to 0.8 s, about 5 or 6 particles are alive at once.
    s.rate = 8;
    s.gravity = 0.8f;
    return s;
}

class EffectsTest : public RenderTest {
protected:
    // Steps by a fixed time, so n frames are n * dt seconds of game time however fast the machine
    // is.
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            loop.Step(dt);
    }
    // The scene belongs to the base class, so it is built before the loop and destroyed after it.
    FrameLoop loop{scene};
};

TEST_F(EffectsTest, BurstsEmitOnPlayAndStopAfterTheirLife) {
    struct Case {
        ParticleSettings settings;
        int burst;
    } cases[] = {{BurstEffect(70, 3), 70}, {BurstEffect(6, 0.1f, true), 6}, {BurstEffect(40, 0.8f), 40}};
    for (const Case& c : cases) {
        auto& ps = scene.CreateObject("Fx").AddComponent<ParticleSystem>();
        ps.ApplySettings(c.settings);
        // A frame before Play shows that applying settings does not start the effect by itself.
        Frames(1);
        EXPECT_FALSE(ps.IsPlaying());
        EXPECT_EQ(ps.ParticleCount(), 0);
        ps.Play();
        Frames(1);
        EXPECT_TRUE(ps.IsPlaying());
        // One frame is about 0.017 s. Even the shortest life here, half of 0.1 s, is longer, so
        // the whole burst is still alive to be counted.
        EXPECT_EQ(ps.ParticleCount(), c.burst);
        // Four seconds, longer than the longest life of 3 s.
        Frames(4 * 60);
        EXPECT_EQ(ps.ParticleCount(), 0);
        EXPECT_FALSE(ps.IsPlaying());
    }
}

TEST_F(EffectsTest, LoopingTearsRunUntilStoppedAndLeaveTheGlobalRandomAlone) {
    Random::InitState(0);
    // Kept to compare at the end: effects must not draw from the global generator, or showing them
    // would change the random numbers everything else gets.
    const std::uint64_t state = Random::GetState();
    GameObject& girl = scene.CreateObject("Girl");
    auto& tears = scene.CreateObject("Tears", &girl.transform()).AddComponent<ParticleSystem>();
    tears.ApplySettings(TrickleEffect());
    auto& parentFx = girl.AddComponent<ParticleSystem>();
    parentFx.Play(); // with children: the tears too
    Frames(3 * 60);
    EXPECT_TRUE(tears.IsPlaying());
    EXPECT_GT(tears.ParticleCount(), 0);
    // Stopping ends emission at once but leaves live particles, which go on ageing. The 60 frames
    // below are 1 s, more than the longest life of 0.8 s.
    tears.Stop();
    EXPECT_FALSE(tears.IsPlaying());
    EXPECT_FALSE(tears.IsEmitting());
    const int left = tears.ParticleCount();
    EXPECT_GT(left, 0); // live particles finish their life
    Frames(60);
    EXPECT_EQ(tears.ParticleCount(), 0);
    // Adds particles immediately, with neither Play nor a frame needed.
    tears.Emit(5);
    EXPECT_EQ(tears.ParticleCount(), 5);
    tears.Clear();
    EXPECT_EQ(tears.ParticleCount(), 0);
    EXPECT_EQ(Random::GetState(), state);
}

TEST_F(EffectsTest, TrailKeepsPointsForItsTimeAndClears) {
    GameObject& go = scene.CreateObject("Enemy");
    auto& trail = go.AddComponent<TrailRenderer>();
    trail.SetTime(0.5f);
    // Thirty frames of 0.01 s take 0.3 s, less than the trail's 0.5 s, so no point has expired yet
    // and index 29 is the newest.
    for (int i = 0; i < 30; ++i) {
        go.transform().SetPosition({0, 0, i * 0.2f});
        Frames(1, 0.01f);
    }
    EXPECT_EQ(trail.PositionCount(), 30);
    EXPECT_FLOAT_EQ(trail.GetPosition(29).z, 29 * 0.2f);
    Frames(1, 0.01f); // standing still adds nothing
    EXPECT_EQ(trail.PositionCount(), 30);
    Frames(60, 0.01f); // 0.6 s later every point has expired
    EXPECT_EQ(trail.PositionCount(), 0);
    go.transform().SetPosition({0, 0, 100});
    Frames(1, 0.01f);
    trail.Clear();
    EXPECT_EQ(trail.PositionCount(), 0);
}

// ---- the null backend runs a whole scene ----

TEST_F(EffectsTest, NullBackendGathersTheSameFrameHeadless) {
    RenderSystem& rs = RenderSystem::InstallNull(scene);
    EXPECT_STREQ(rs.Backend()->Name(), "null");
    MakeCamera({0, 11, -10}, {48, 0, 0});
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
    GameObject& ground = scene.CreateObject("Ground");
    ground.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(PrimitiveType::Plane));
    ground.AddComponent<MeshRenderer>();
    MakeBox("Wall", {2, 0.5f, 3});
    MakeBox("Behind", {0, 0.5f, -40}).SetCastShadows(false);
    MeshRenderer& glass = MakeBox("Glass", {0, 0.5f, 6});
    // An alpha below 1 is what moves this box from the opaque draws to the transparent ones.
    glass.GetMaterial().SetColor(Color(1, 1, 1, 0.5f));
    auto makeSprite = [&](int order, float z) {
        GameObject& go = scene.CreateObject("Drop");
        go.transform().SetPosition({0, 0.01f, z});
        go.transform().SetEulerAngles({90, 0, 0});
        auto& s = go.AddComponent<SpriteRenderer>();
        s.SetSprite(Texture::Builtin("Splat"));
        s.SetSortingOrder(order);
        return &s;
    };
    // This drop is nearer the camera than the other, so by depth alone it would be drawn later;
    // its lower sorting order must put it first.
    makeSprite(-1, 2);
    makeSprite(0, 8);
    auto& decal = scene.CreateObject("Decal").AddComponent<DecalProjector>();
    decal.transform().SetPosition({2, 1, 1.5f});
    decal.transform().SetRotation(LookRotation({0, 0, 1}));
    auto& fx = scene.CreateObject("Fx").AddComponent<ParticleSystem>();
    fx.ApplySettings(BurstEffect(40, 0.8f, true));
    fx.Play();
    // The loop renders once per step. Two frames are far less than the shortest life of 0.4 s, so
    // the explosion is still there to draw, as one draw for all its particles.
    Frames(2);
    EXPECT_EQ(rs.FramesRendered(), 2);
    const RenderStats& stats = rs.LastStats();
    EXPECT_EQ(stats.opaqueDraws, 2); // ground and wall; the box far behind is culled
    EXPECT_EQ(stats.culled, 1);
    EXPECT_EQ(stats.transparentDraws, 4); // glass, two drops, the explosion
    EXPECT_EQ(stats.decals, 1);

    const FrameData frame = rs.BuildFrame(Camera::Main(scene));
    ASSERT_TRUE(frame.hasCamera);
    EXPECT_TRUE(frame.light.present);
    ASSERT_EQ(frame.transparent.size(), 4u);
    // Sorting order first, then back to front.
    EXPECT_EQ(frame.transparent[0].sortingOrder, -1);
    // Starts at the pair 1 and 2, because entry 0 is first by its order and not its depth.
    // Measured to their positions, the rest lie at about 20.2 (far drop), 18.5 (glass) and 14.9
    // (explosion).
    for (std::size_t i = 2; i < frame.transparent.size(); ++i)
        EXPECT_GE(frame.transparent[i - 1].viewDepth, frame.transparent[i].viewDepth);
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    EXPECT_FALSE(rs.Backend()->ReadPixels(w, h, pixels)); // nothing is drawn headless
}

} // namespace
