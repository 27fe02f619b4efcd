// Draws a small scene in a real window (offscreen GL) and checks the pixels of the screenshot.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <set>

#include "app/WindowRun.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/Joystick.h"
#include "platform/render/Camera.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldText.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Widgets.h"

using namespace engine;

namespace {

struct Pixel {
    int r, g, b;
};

class Image8 {
public:
    explicit Image8(const std::string& path) {
        int n = 0;
        data = stbi_load(path.c_str(), &w, &h, &n, 3);
    }
    ~Image8() { stbi_image_free(data); }
    // Screen point (origin bottom-left) to the PNG row (top first).
    Pixel At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, w - 1),
                  py = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
        const unsigned char* p = data + (py * w + px) * 3;
        return {p[0], p[1], p[2]};
    }
    unsigned char* data = nullptr;
    int w = 0, h = 0;
};

MeshRenderer& Shape(Scene& scene, const char* name, PrimitiveType type, Vector3 position, Vector3 scale,
                    Color color) {
    GameObject& go = scene.CreateObject(name);
    go.transform().SetPosition(position);
    go.transform().SetLocalScale(scale);
    go.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(type));
    auto& r = go.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(std::make_shared<Material>(color));
    return r;
}

// The main camera at a pose, and the sun.
Camera& Stage(Scene& scene, Vector3 eye, Vector3 euler) {
    GameObject& camGo = scene.CreateObject("Main Camera");
    camGo.SetTag("MainCamera");
    camGo.transform().SetPosition(eye);
    camGo.transform().SetEulerAngles(euler);
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
    return camGo.AddComponent<Camera>();
}

TEST(WindowTest, ScreenshotShowsTheSceneAndThePanelText) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    Camera& cam = Stage(scene, {0, 11, -10}, {48, 0, 0});
    Shape(scene, "Ground", PrimitiveType::Plane, {0, 0, 0}, {3, 1, 3}, {0.45f, 0.8f, 0.45f});
    Shape(scene, "Player", PrimitiveType::Cube, {-2.5f, 0.75f, 2}, {1.5f, 1.5f, 1.5f}, {0.95f, 0.15f, 0.15f});
    Shape(scene, "Wall", PrimitiveType::Cube, {2.5f, 0.75f, 2}, {1.5f, 1.5f, 1.5f}, {0.15f, 0.3f, 0.95f});
    auto& fx = scene.CreateObject("Confetti").AddComponent<ParticleSystem>();
    ParticleSettings confetti; // the win's confetti burst
    confetti.duration = 0.2f;
    confetti.lifetime = {2, 3};
    confetti.speed = {7, 11};
    confetti.size = {0.15f, 0.25f};
    confetti.endSize = 1;
    confetti.gravity = 0.6f;
    confetti.drag = 1.2f;
    confetti.bursts = {{0.0f, 70}};
    confetti.shape = EmitShape::Cone;
    confetti.coneAngle = 30;
    confetti.colors = {
        {1, 0.25f, 0.35f}, {1, 0.8f, 0.1f}, {0.2f, 0.75f, 1}, {0.4f, 0.9f, 0.3f}, {0.85f, 0.4f, 1}};
    confetti.endColor = {1, 1, 1, 0.6f};
    confetti.spin = 540;
    confetti.texture = "White";
    fx.ApplySettings(confetti);
    fx.transform().SetPosition({0, 0, 8}); // beyond the blood splat, whose colour is checked below
    fx.Play();
    // Blood projected straight down onto the ground (the splat's middle is always covered).
    auto& decal = scene.CreateObject("Blood").AddComponent<DecalProjector>();
    decal.transform().SetPosition({0, 1, 5});
    decal.transform().SetRotation(LookRotation({0, -1, 0}, {0, 0, 1}));
    decal.SetOrthographicSize(1.5f);
    auto& word = scene.CreateObject("Praise").AddComponent<WorldText>();
    word.SetText("Great!");
    word.transform().SetPosition({0, 2, 6});

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& panel = scene.CreateObject("Tutorial", &canvas.transform());
    auto& rect = panel.AddComponent<RectTransform>();
    rect.SetAnchors({0, 1}, {1, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetSizeDelta({-40, 200});
    rect.SetAnchoredPosition({0, -20});
    panel.AddComponent<Image>().SetColor({0.1f, 0.1f, 0.2f, 1});
    GameObject& label = scene.CreateObject("Hint", &panel.transform());
    auto& labelRect = label.AddComponent<RectTransform>();
    labelRect.SetAnchors({0, 0}, {1, 1});
    labelRect.SetSizeDelta({0, 0});
    auto& text = label.AddComponent<Text>();
    text.SetText("HOLD TO PLAY");
    text.SetFontSize(60);

    const auto dir = std::filesystem::temp_directory_path() / ("sr_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string shot = (dir / "shot.png").string();
    WindowOptions options;
    options.width = 270;
    options.height = 480;
    options.frames = 5;
    options.screenshotPath = shot;
    LogCapture log;
    const int code = RunWindowed(scene, loop, options);
    if (code == WindowRunNoWindow) {
        std::string why;
        for (const auto& r : log.Records())
            why += r.text + " ";
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "No GL window could be made here: " << why;
    }
    ASSERT_EQ(code, WindowRunOk);
    // Afterwards the scene is back on the null backend and still runs.
    EXPECT_STREQ(scene.FindService<RenderSystem>()->Backend()->Name(), "null");
    loop.Step(1.0f / 60);

    Image8 img(shot);
    ASSERT_NE(img.data, nullptr);
    EXPECT_EQ(img.w, 270);
    EXPECT_EQ(img.h, 480);
    ASSERT_EQ(Screen::Width(), 270);
    // The boxes and the ground are where the camera projects them, in their colours.
    const Vector3 red = cam.WorldToScreenPoint({-2.5f, 1.5f, 2}); // top face centre
    const Vector3 blue = cam.WorldToScreenPoint({2.5f, 1.5f, 2});
    const Vector3 ground = cam.WorldToScreenPoint({0, 0, -1});
    const Pixel pr = img.At(red.x, red.y), pb = img.At(blue.x, blue.y), pg = img.At(ground.x, ground.y);
    EXPECT_GT(pr.r, 150);
    EXPECT_LT(pr.g, 90);
    EXPECT_GT(pb.b, 150);
    EXPECT_LT(pb.r, 90);
    EXPECT_GT(pg.g, pg.r + 30);
    EXPECT_GT(pg.g, pg.b + 30);
    const Vector3 splat = cam.WorldToScreenPoint({0, 0, 5});
    const Pixel ps = img.At(splat.x, splat.y);
    EXPECT_GT(ps.r, ps.g + 40) << ps.r << " " << ps.g << " " << ps.b;
    EXPECT_LT(ps.g, 60);
    // The panel is dark, and its text puts bright pixels inside it.
    int bright = 0, dark = 0;
    for (int y = 480 - 10 - 100 + 10; y < 480 - 10 - 10; ++y)
        for (int x = 20; x < 250; ++x) {
            const Pixel p = img.At(static_cast<float>(x), static_cast<float>(y));
            if (p.r > 200 && p.g > 200 && p.b > 200) ++bright;
            if (p.r < 40 && p.g < 40 && p.b < 70) ++dark;
        }
    EXPECT_GT(bright, 150);
    EXPECT_GT(dark, 3000);
    std::filesystem::remove_all(dir);
}

// Runs the scene for a few frames in a 270 x 480 window; false (test skipped) without GL.
bool Shoot(Scene& scene, FrameLoop& loop, const std::filesystem::path& dir, std::string& shot) {
    shot = (dir / "shot.png").string();
    WindowOptions options;
    options.width = 270;
    options.height = 480;
    options.frames = 4;
    options.screenshotPath = shot;
    const int code = RunWindowed(scene, loop, options);
    EXPECT_TRUE(code == WindowRunOk || code == WindowRunNoWindow) << code;
    return code == WindowRunOk;
}

GameObject& Widget(Scene& scene, Transform& parent, Vector2 centre, Vector2 size) {
    GameObject& go = scene.CreateObject("Widget", &parent);
    auto& r = go.AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {0, 0});
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(centre);
    return go;
}

// A tilted flat square on the clear colour: without smoothing every pixel is one or the other; with
// multisampled edges the border pixels take the in-between shades, in the screenshot as in the window.
TEST(WindowTest, EdgesAreSmoothedInTheScreenshot) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    GameObject& camGo = scene.CreateObject("Main Camera");
    camGo.SetTag("MainCamera");
    camGo.transform().SetPosition({0, 0, -6});
    camGo.AddComponent<Camera>();
    MeshRenderer& square = Shape(scene, "Square", PrimitiveType::Cube, {0, 0, 0}, {2, 2, 0.01f}, {1, 1, 1});
    square.transform().SetEulerAngles({0, 0, 17});
    const auto dir = std::filesystem::temp_directory_path() / ("sr_window_aa_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string shot = (dir / "shot.png").string();
    WindowOptions options;
    options.width = 160;
    options.height = 160;
    options.frames = 2;
    options.screenshotPath = shot;
    const int code = RunWindowed(scene, loop, options);
    if (code == WindowRunNoWindow) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "No GL window could be made here";
    }
    ASSERT_EQ(code, WindowRunOk);
    Image8 img(shot);
    ASSERT_NE(img.data, nullptr);
    std::set<int> shades;
    for (int i = 0; i < img.w * img.h; ++i)
        shades.insert(img.data[3 * i] << 16 | img.data[3 * i + 1] << 8 | img.data[3 * i + 2]);
    EXPECT_GE(shades.size(), 4u) << "only the square's colour and the clear colour: jagged edges";
    std::filesystem::remove_all(dir);
}

TEST(WindowTest, WidgetsAndTheJoystickAreDrawnWhereTheyAre) {
    Time::Reset();
    Input::Reset();
    Scene scene;
    FrameLoop loop(scene);
    GameObject& camGo = scene.CreateObject("Main Camera");
    camGo.AddComponent<Camera>().SetBackgroundColor(Color::Black());
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>(); // 540 x 960 reference: one canvas unit is half a pixel here
    // A red screen border, a half-filled radial ring of green from the top clockwise, a hidden panel.
    GameObject& border = Widget(scene, canvas.transform(), {270, 480}, {540, 960});
    auto& frame = border.AddComponent<Image>();
    frame.SetShape(ImageShape::Frame);
    frame.SetColor(Color::Red());
    GameObject& gauge = Widget(scene, canvas.transform(), {270, 600}, {200, 200});
    auto& fill = gauge.AddComponent<Image>();
    fill.SetShape(ImageShape::Circle);
    fill.SetColor(Color::Green());
    fill.SetType(ImageType::Filled);
    fill.SetFillMethod(FillMethod::Radial360);
    fill.SetFillOrigin(FillOrigin::Top);
    fill.SetFillAmount(0.5f);
    GameObject& hidden = Widget(scene, canvas.transform(), {270, 250}, {300, 100});
    hidden.AddComponent<Image>().SetColor(Color::Blue());
    hidden.SetActive(false);
    auto& stick = scene.CreateObject("Joystick").AddComponent<Joystick>();
    Input::FeedPointerDown({60, 80}); // the finger goes down there and stays
    const auto dir = std::filesystem::temp_directory_path() / ("sr_widgets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string shot;
    if (!Shoot(scene, loop, dir, shot)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "No GL window could be made here";
    }
    EXPECT_TRUE(stick.IsDragging());
    Image8 img(shot);
    ASSERT_NE(img.data, nullptr);
    const Pixel edge = img.At(2, 240), inside = img.At(135, 200);
    EXPECT_GT(edge.r, 200);
    EXPECT_LT(edge.g, 40);
    EXPECT_LT(inside.r + inside.g + inside.b, 40);
    // Gauge centre (135, 300) in pixels, radius 50: the right half is filled, the left is not.
    EXPECT_GT(img.At(165, 300).g, 200);
    EXPECT_LT(img.At(105, 300).g, 40);
    EXPECT_LT(img.At(190, 140).b, 40); // the inactive panel is not drawn
    // The joystick: background and handle around the finger.
    const Pixel finger = img.At(60, 80), beside = img.At(200, 80);
    EXPECT_GT(finger.r, 150);
    EXPECT_LT(beside.r + beside.g + beside.b, 40);
    Input::Reset();
    std::filesystem::remove_all(dir);
}

TEST(WindowTest, ADecalSkipsRenderersOnItsIgnoredLayers) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    Camera& cam = Stage(scene, {0, 11, -6}, {60, 0, 0});
    Shape(scene, "Ground", PrimitiveType::Plane, {0, 0, 0}, {3, 1, 3}, {0.9f, 0.9f, 0.9f});
    // Two white boxes under one decal: the one on layer 7 must stay white.
    MeshRenderer& wall =
        Shape(scene, "Wall", PrimitiveType::Cube, {-1.5f, 0.5f, 2}, {1.5f, 1, 1.5f}, Color::White());
    MeshRenderer& body =
        Shape(scene, "Body", PrimitiveType::Cube, {1.5f, 0.5f, 2}, {1.5f, 1, 1.5f}, Color::White());
    wall.gameObject().SetLayer(0);
    body.gameObject().SetLayer(7);
    // One decal straight above each box (a splat always covers its own middle), both ignoring layer 7.
    for (float x : {-1.5f, 1.5f}) {
        auto& decal = scene.CreateObject("Blood").AddComponent<DecalProjector>();
        decal.transform().SetPosition({x, 2, 2});
        decal.transform().SetRotation(LookRotation({0, -1, 0}, {0, 0, 1}));
        decal.SetOrthographicSize(1.5f);
        decal.SetIgnoreLayers(1u << 7);
    }

    const auto dir = std::filesystem::temp_directory_path() / ("sr_decal_mask_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string shot;
    if (!Shoot(scene, loop, dir, shot)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "No GL window could be made here";
    }
    Image8 img(shot);
    ASSERT_NE(img.data, nullptr);
    // Top face centres.
    const Vector3 marked = cam.WorldToScreenPoint({-1.5f, 1, 2});
    const Vector3 clean = cam.WorldToScreenPoint({1.5f, 1, 2});
    const Pixel pm = img.At(marked.x, marked.y), pc = img.At(clean.x, clean.y);
    EXPECT_GT(pm.r, pm.g + 40) << pm.r << " " << pm.g << " " << pm.b;
    EXPECT_GT(pc.g, 150) << pc.r << " " << pc.g << " " << pc.b;
    EXPECT_LT(std::abs(pc.r - pc.g), 25);
    std::filesystem::remove_all(dir);
}

} // namespace
