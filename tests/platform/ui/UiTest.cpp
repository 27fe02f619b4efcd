/*
 * Exercises canvas layout and pointer handling by running real frames instead of calling widget
 * handlers. Tests place elements on a 540 x 960 canvas, step the frame loop and read back corners,
 * values or click counts; pointer tests first feed Input, and the event system turns that into
 * presses during the next step. Time, Input and Screen are global state, so the fixture resets
 * them before each test. A change to input or layout generally needs a Frame() before its effect
 * can be checked.
 */
#include <gtest/gtest.h>

#include "platform/app/FrameLoop.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Widgets.h"

using namespace engine;

namespace {

class UiTest : public ::testing::Test {
protected:
    // At 540 x 960 the canvas scale factor is 1, so canvas units and screen pixels are the same
    // numbers in the tests that keep this size.
    void SetUp() override {
        Time::Reset();
        Input::Reset();
        Screen::SetSize(540, 960);
        canvas = &scene.CreateObject("Canvas").AddComponent<Canvas>();
        scene.CreateObject("EventSystem").AddComponent<EventSystem>();
    }
    // A test may end with the pointer still down or the screen resized, and neither may leak into
    // whatever runs next.
    void TearDown() override {
        Input::Reset();
        Screen::SetSize(540, 960);
    }
    void Frame() { loop.Step(1.0f / 60); }
    // A rectangle of `size` centred at `centre` (canvas units from the bottom-left corner).
    GameObject& Element(const char* name, Vector2 centre, Vector2 size, Transform* parent = nullptr) {
        GameObject& go = scene.CreateObject(name, parent ? parent : &canvas->transform());
        auto& rect = go.AddComponent<RectTransform>();
        // With both anchors on the parent's bottom-left corner, the size delta is the full size
        // and the anchored position counts from that corner. For a child element that is the
        // corner of its parent, not of the canvas.
        rect.SetAnchors({0, 0}, {0, 0});
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(centre);
        return go;
    }
    Button& MakeButton(const char* name, Vector2 centre, Vector2 size, int* clicks,
                       Transform* parent = nullptr) {
        GameObject& go = Element(name, centre, size, parent);
        // The Image is the graphic that the hit test finds; the Button on the same object then
        // takes the press.
        go.AddComponent<Image>();
        auto& b = go.AddComponent<Button>();
        b.OnClick.Subscribe(nullptr, [clicks] { ++*clicks; });
        return b;
    }
    // Press and release go into separate frames so that each is handled on its own, and one more
    // frame runs before the caller looks at the result.
    void Tap(Vector2 down, Vector2 up) {
        Input::FeedPointerDown(down);
        Frame();
        Input::FeedPointerMove(up);
        Input::FeedPointerUp(up);
        Frame();
        Frame();
    }
    Scene scene;
    // Declared after the scene because it is constructed from it.
    FrameLoop loop{scene};
    Canvas* canvas = nullptr;
};

TEST_F(UiTest, AnchorsPivotAndScaleGivePixelCorners) {
    GameObject& bar = scene.CreateObject("Bar", &canvas->transform());
    auto& rect = bar.AddComponent<RectTransform>();
    rect.SetAnchors({0, 1}, {1, 1}); // stretched along the top edge
    rect.SetPivot({0.5f, 1});
    // The width is the 540 of the anchors minus 40, so 500, from x 20 to 520. The pivot is on the
    // top edge, 20 below 960, so the bar runs from y 940 down to 860. Corner 0 is the bottom left
    // and corner 2 the top right.
    rect.SetSizeDelta({-40, 80});
    rect.SetAnchoredPosition({0, -20});
    Frame();
    Vector3 c[4];
    rect.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 20, 1e-3f);
    EXPECT_NEAR(c[0].y, 960 - 100, 1e-3f);
    EXPECT_NEAR(c[2].x, 520, 1e-3f);
    EXPECT_NEAR(c[2].y, 940, 1e-3f);
    // A window twice as large scales the whole layout (reference resolution 540 x 960).
    Screen::SetSize(1080, 1920);
    Frame();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
    rect.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 40, 1e-3f);
    EXPECT_NEAR(c[2].y, 1880, 1e-3f);
    // The anchored position stays in canvas units; only the pixel corners double.
    EXPECT_EQ(rect.AnchoredPosition(), Vector2(0, -20));
}

TEST_F(UiTest, MovingTheTransformIsAdoptedAsTheAnchoredPosition) {
    GameObject& go = Element("Radar", {100, 100}, {50, 50});
    Frame();
    // This bypasses the RectTransform. The next frame must take the position over as the anchored
    // one instead of putting the element back at (100, 100).
    go.transform().SetPosition({950.0f / 2, 1000.0f / 2, 0}); // screen pixels
    Frame();
    Vector3 c[4];
    go.GetComponent<RectTransform>()->GetWorldCorners(c);
    EXPECT_NEAR((c[0].x + c[2].x) / 2, 475, 1e-3f);
    EXPECT_NEAR((c[0].y + c[2].y) / 2, 500, 1e-3f);
    EXPECT_NEAR(go.GetComponent<RectTransform>()->AnchoredPosition().x, 475, 1e-3f);
}

TEST_F(UiTest, PressAndReleaseOnAButtonClicksItOnce) {
    int clicks = 0;
    MakeButton("Next", {270, 300}, {200, 80}, &clicks);
    Frame();
    // The button covers x 170 to 370 and y 260 to 340, so the pointer may move while pressed as
    // long as it is released inside.
    Tap({270, 300}, {300, 310});
    EXPECT_EQ(clicks, 1);
    Tap({270, 300}, {270, 600}); // released elsewhere: no click
    EXPECT_EQ(clicks, 1);
    Tap({10, 10}, {270, 300}); // pressed elsewhere: no click
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, OnlyTheTopmostActiveInteractableControlTakesThePress) {
    int under = 0, over = 0;
    Button& bottom = MakeButton("Under", {270, 300}, {200, 80}, &under);
    Button& top = MakeButton("Over", {270, 300}, {100, 40}, &over); // later sibling: drawn on top
    Frame();
    Tap({270, 300}, {270, 300});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // The upper button ends at x 320 and the lower one at 370, so 350 reaches only the lower one.
    Tap({350, 300}, {350, 300}); // outside the small one
    EXPECT_EQ(under, 1);
    top.SetInteractable(false); // still in the way: it swallows the press
    Tap({270, 300}, {270, 300});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
    top.gameObject().SetActive(false);
    Tap({270, 300}, {270, 300});
    EXPECT_EQ(under, 2);
    // A panel over the button blocks it; a fully transparent one does not.
    GameObject& panel = Element("Panel", {270, 480}, {540, 960});
    Image& image = panel.AddComponent<Image>();
    Frame();
    Tap({270, 300}, {270, 300});
    EXPECT_EQ(under, 2);
    image.SetAlpha(0);
    Tap({270, 300}, {270, 300});
    EXPECT_EQ(under, 3);
    // Hidden panel (its object inactive): nothing inside reacts.
    int inside = 0;
    image.SetAlpha(1);
    // The panel's bottom-left corner is at the canvas origin, so positions inside it equal canvas
    // positions.
    MakeButton("Replay", {270, 700}, {200, 80}, &inside, &panel.transform());
    panel.SetActive(false);
    Frame();
    Tap({270, 700}, {270, 700});
    EXPECT_EQ(inside, 0);
    panel.SetActive(true);
    Frame();
    Tap({270, 700}, {270, 700});
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(bottom.IsPressed(), false);
}

TEST_F(UiTest, ScaledToZeroOrRotatedElementsAreHitWhereTheyAreDrawn) {
    int clicks = 0;
    Button& b = MakeButton("Arrow", {270, 480}, {200, 20}, &clicks);
    b.transform().SetLocalEulerAngles({0, 0, 90}); // now 20 wide, 200 tall
    Frame();
    // Turned, the button covers x 260 to 280 and y 380 to 580. This point is hit only if the
    // rotation counts, and (350, 480) below would be hit only if it were ignored.
    Tap({270, 560}, {270, 560});
    EXPECT_EQ(clicks, 1);
    Tap({350, 480}, {350, 480});
    EXPECT_EQ(clicks, 1);
    // At zero scale the element has no area, so even its centre must miss.
    b.transform().SetLocalScale(Vector3(0));
    Tap({270, 480}, {270, 480});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, CanvasGroupFadesAndGatesItsTree) {
    int clicks = 0;
    GameObject& group = Element("Group", {270, 480}, {540, 960});
    auto& cg = group.AddComponent<CanvasGroup>();
    Button& b = MakeButton("B", {270, 480}, {100, 100}, &clicks, &group.transform());
    b.GetComponent<Image>()->SetAlpha(0.8f);
    cg.SetAlpha(0.5f);
    // The group multiplies into the image's own alpha: 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(b.GetComponent<Image>()->EffectiveAlpha(), 0.4f);
    cg.SetInteractable(false);
    Frame();
    Tap({270, 480}, {270, 480});
    EXPECT_EQ(clicks, 0);
    cg.SetInteractable(true);
    Tap({270, 480}, {270, 480});
    EXPECT_EQ(clicks, 1);
    cg.SetBlocksRaycasts(false);
    // The button's image is the only graphic here, so once the group stops blocking raycasts
    // nothing is left to hit.
    EXPECT_EQ(UiHitTest(scene, {270, 480}).graphic, nullptr);
}

TEST_F(UiTest, ToggleFlipsOnClickAndNotifiesOnlyOnChange) {
    GameObject& go = Element("Haptic", {100, 100}, {80, 80});
    go.AddComponent<Image>();
    auto& toggle = go.AddComponent<Toggle>();
    auto& check = Element("On", {40, 40}, {40, 40}, &go.transform()).AddComponent<Image>();
    // The check mark covers the tapped point, so it must not be a raycast target, or it would be
    // found before the toggle's own image.
    check.SetRaycastTarget(false);
    std::vector<bool> seen;
    toggle.OnValueChanged.Subscribe(nullptr, [&](bool on) { seen.push_back(on); });
    // The silent call fixes the starting value, so the SetIsOn(false) after it changes nothing and
    // must not notify.
    toggle.SetIsOnWithoutNotify(false);
    toggle.SetIsOn(false);
    EXPECT_TRUE(seen.empty());
    Frame();
    Tap({100, 100}, {100, 100});
    EXPECT_TRUE(toggle.IsOn());
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UiTest, SliderClampsNotifiesOnChangeAndFollowsTheDrag) {
    GameObject& go = Element("Progress", {270, 100}, {400, 40});
    auto& slider = go.AddComponent<Slider>();
    GameObject& fill = Element("Fill", {0, 0}, {0, 0}, &go.transform());
    fill.AddComponent<Image>().SetRaycastTarget(false);
    go.AddComponent<Image>();
    slider.SetFillRect(fill.GetComponent<RectTransform>());
    std::vector<float> values;
    slider.OnValueChanged.Subscribe(nullptr, [&](float v) { values.push_back(v); });
    // 1.5 is clamped to 1 and reported; setting 1 again is no change, and the silent call is not
    // reported, which leaves a single entry.
    slider.SetValue(1.5f);
    slider.SetValue(1.0f);
    slider.SetValueWithoutNotify(0.25f);
    EXPECT_EQ(values, (std::vector<float>{1.0f}));
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    // The fill follows the value through its right anchor, also after a silent change.
    EXPECT_EQ(slider.FillRect()->AnchorMax(), Vector2(0.25f, 1));
    Frame();
    Input::FeedPointerDown({170, 100}); // a quarter along from the left end at x 70
    Frame();
    EXPECT_NEAR(slider.Value(), 0.25f, 1e-4f);
    // The slider spans x 70 to 470, so this gives (420 - 70) / 400 = 0.875. The later move to x
    // 900 is past the end, yet the drag still holds and the value stops at 1.
    Input::FeedPointerMove({420, 100});
    Frame();
    EXPECT_NEAR(slider.Value(), 0.875f, 1e-4f);
    Input::FeedPointerMove({900, 100});
    Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    Input::FeedPointerUp({900, 100});
    Frame();
    slider.SetInteractable(false);
    // A press at the left end would set 0 if the disabled slider reacted.
    Input::FeedPointerDown({70, 100});
    Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
}

TEST_F(UiTest, AScreenCanvasBringsAnEventSystemWhenTheSceneHasNone) {
    // A separate scene with its own loop, since the fixture's scene already has an event system.
    Scene other;
    FrameLoop otherLoop(other);
    int clicks = 0;
    GameObject& root = other.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& go = other.CreateObject("B", &root.transform());
    go.AddComponent<RectTransform>().SetAnchoredPosition({0, 0}); // centre of the screen
    go.AddComponent<Image>();
    go.AddComponent<Button>().OnClick.Subscribe(nullptr, [&] { ++clicks; });
    // Two frames run before the search, so the canvas has had time to bring in its event system
    // and lay out the button.
    otherLoop.Step(1.0f / 60);
    otherLoop.Step(1.0f / 60);
    ASSERT_NE(other.FindObjectOfType<EventSystem>(), nullptr);
    Input::FeedPointerDown({270, 480});
    otherLoop.Step(1.0f / 60);
    Input::FeedPointerUp({270, 480});
    otherLoop.Step(1.0f / 60);
    EXPECT_EQ(clicks, 1);
}

} // namespace
