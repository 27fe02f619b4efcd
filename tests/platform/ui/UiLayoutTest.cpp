// Layout happens only when something changed that moves elements, and then it puts every element
// where a full layout would.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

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

// A screen canvas with a panel at its bottom-left corner holding a label pinned to the panel's
// top-right corner, a second panel, and a hidden badge inside the first panel.
struct Screenful {
    // The order of the members matters, because they are initialised from top to bottom: the loop
    // needs the scene, the panels need the canvas and the label and badge need the first panel.
    Scene scene;
    FrameLoop loop{scene};
    Canvas& canvas = scene.CreateObject("Canvas").AddComponent<Canvas>();
    RectTransform& panel = Rect("Panel", canvas.transform(), {0, 0}, {200, 100});
    RectTransform& other = Rect("Other", canvas.transform(), {1, 1}, {120, 60});
    RectTransform& label = Rect("Label", panel.transform(), {1, 1}, {80, 20});
    RectTransform& badge = Rect("Badge", panel.transform(), {0, 1}, {10, 10});

    Screenful() {
        scene.CreateObject("EventSystem").AddComponent<EventSystem>();
        label.gameObject().AddComponent<Text>().SetText("Lv. 1");
        badge.gameObject().SetActive(false);
    }
    // Both anchors are the same point, so the size delta is the element's full size. With the
    // pivot equal to the anchor and no offset, an anchor of {1, 1} puts the element's top-right
    // corner exactly on its parent's.
    RectTransform& Rect(const char* name, Transform& parent, Vector2 anchor, Vector2 size) {
        auto& r = scene.CreateObject(name, &parent).AddComponent<RectTransform>();
        r.SetAnchors(anchor, anchor);
        r.SetPivot(anchor);
        r.SetSizeDelta(size);
        r.SetAnchoredPosition({0, 0});
        return r;
    }
    void Frame() { loop.Step(1.0f / 60); }
};

Vector3 Corner(const RectTransform& r) {
    Vector3 c[4];
    r.GetWorldCorners(c);
    return c[0];
}

// One change to the settled screen and the number of layouts it may cost, counted over the change
// itself and the two frames after it.
struct LayoutCase {
    const char* name;
    std::function<void(Screenful&)> change;
    int layouts; // how many layouts it takes
};
// GoogleTest finds this by its name and argument type and uses it to print the parameter, so a
// failure shows the case's name.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class UiLayoutTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        Time::Reset();
        Input::Reset();
        Screen::SetSize(540, 960);
    }
    // The screen size is global, and one of the cases changes it, so it is put back for whatever
    // runs next.
    void TearDown() override { Screen::SetSize(540, 960); }
};

TEST_P(UiLayoutTest, LaysOutOnlyAfterAChangeAndThenAsAFullLayoutWould) {
    Screenful ui;
    // Lets the first layouts of the new screen happen before the count is taken, so only those
    // caused by the change are measured.
    ui.Frame();
    ui.Frame();
    const std::uint64_t before = ui.canvas.LayoutCount();
    GetParam().change(ui);
    ui.Frame();
    // With nothing changed since the last frame, this one must not add a layout. It catches a
    // change that keeps being seen as new.
    ui.Frame();
    EXPECT_EQ(ui.canvas.LayoutCount(), before + static_cast<std::uint64_t>(GetParam().layouts));
    // Taken before the forced layout below. An element that the automatic layout had missed would
    // move then and show up as a distance.
    const Vector3 label = Corner(ui.label), badge = Corner(ui.badge), other = Corner(ui.other);
    ui.canvas.Layout(); // a full layout moves nothing more
    EXPECT_NEAR(Distance(Corner(ui.label), label), 0.0f, 1e-3f);
    EXPECT_NEAR(Distance(Corner(ui.badge), badge), 0.0f, 1e-3f);
    EXPECT_NEAR(Distance(Corner(ui.other), other), 0.0f, 1e-3f);
}

// The expected counts include zero for a new text, because the label's rectangle has a fixed size
// and does not depend on its content.
INSTANTIATE_TEST_SUITE_P(
    Changes, UiLayoutTest,
    ::testing::Values(
        LayoutCase{"nothing", [](Screenful&) {}, 0},
        LayoutCase{"a text", [](Screenful& ui) { ui.label.GetComponent<Text>()->SetText("Lv. 20"); }, 0},
        LayoutCase{"a parent's size",
                   [](Screenful& ui) {
                       // The label is pinned to the panel's top-right corner, so it has to follow
                       // by 100 to the right and 50 up.
                       ui.panel.SetSizeDelta({300, 150});
                   },
                   1},
        LayoutCase{"a parent's anchors",
                   [](Screenful& ui) {
                       ui.panel.SetAnchors({0.5f, 0}, {0.5f, 0});
                   },
                   1},
        LayoutCase{"a parent's pivot",
                   [](Screenful& ui) {
                       ui.panel.SetPivot({1, 1});
                   },
                   1},
        LayoutCase{"the screen size", [](Screenful&) { Screen::SetSize(1080, 1920); }, 1},
        LayoutCase{"the reference resolution",
                   [](Screenful& ui) {
                       ui.canvas.SetReferenceResolution({1080, 1920});
                   },
                   1},
        LayoutCase{"an element moved to another parent",
                   [](Screenful& ui) { ui.label.transform().SetParent(&ui.other.transform(), false); }, 1},
        LayoutCase{"an element shown after its parent changed size",
                   [](Screenful& ui) {
                       ui.panel.SetSizeDelta({300, 150});
                       // The resize is laid out here while the badge is still hidden. Showing the
                       // badge afterwards needs a second layout, since its place depends on the
                       // new panel height; hence the count of 2.
                       ui.Frame();
                       ui.badge.gameObject().SetActive(true);
                   },
                   2},
        LayoutCase{"the canvas moved",
                   [](Screenful& ui) {
                       ui.canvas.transform().SetPosition({5, 5, 0});
                   },
                   1}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique. "a parent's size" becomes "a_parent_s_size".
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
