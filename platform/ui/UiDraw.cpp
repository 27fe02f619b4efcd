/*
 * Draws a scene's UI into ImGui's background draw list: world texts first, then world-space
 * canvases, screen-space canvases and the joysticks on top. DrawUi refreshes the layout, then
 * walks each canvas tree parent before child. Shapes are built in an element's local canvas units
 * with y up, taken to world space by its Transform, and turned by Projector into ImGui pixels with
 * y down. LoadUiFonts sets the shared g_uiFont that the text code uses; it needs an ImGui context
 * and belongs before the first frame, while DrawUi runs inside a frame.
 */
#include "platform/ui/UiDraw.h"

#include <imgui.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/Screen.h"
#include "platform/input/Joystick.h"
#include "platform/render/Camera.h"
#include "platform/render/WorldText.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Widgets.h"

namespace engine {

namespace {

// Glyphs are rasterised once at this pixel size and scaled when drawn, so text much larger than
// this looks soft.
constexpr float UiFontBakeSize = 64.0f;
// Owned by ImGui's font atlas. While null, DrawTextBlock uses ImGui's current font.
ImFont* g_uiFont = nullptr;

ImU32 ToU32(const Color& c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

// Maps points of one canvas to ImGui's pixel space (origin top-left).
struct Projector {
    const Canvas* canvas = nullptr;
    // May be null for a screen-space canvas, which does not use it; DrawUi skips world-space
    // canvases when there is no camera.
    const Camera* camera = nullptr;
    float height = 0;
    bool ok = true; // false once a point fell behind the camera
    ImVec2 operator()(const Vector3& world) {
        // World positions on a screen-space canvas are already pixels, so only y is flipped: on a
        // screen 960 high, y 100 becomes 860.
        if (canvas->RenderMode() == CanvasRenderMode::ScreenSpace) return {world.x, height - world.y};
        const Vector3 s = camera->WorldToScreenPoint(world);
        // Only ever lowered here, so one bad point marks the whole element; DrawTree raises it
        // again before the next one.
        if (s.z <= camera->NearClipPlane()) ok = false;
        return {s.x, height - s.y};
    }
};

std::vector<Vector2> Outline(ImageShape shape, const Rect& r, float rounding) {
    std::vector<Vector2> pts;
    const Vector2 c = r.Center();
    if (shape == ImageShape::Circle || shape == ImageShape::Ring) {
        for (int i = 0; i < 48; ++i) {
            const float a = 2 * Pi * static_cast<float>(i) / 48;
            pts.push_back(c + Vector2(std::cos(a) * r.width * 0.5f, std::sin(a) * r.height * 0.5f));
        }
        return pts;
    }
    // The radius is at most half the shorter side, so arcs cannot overlap: a rounding of 30 on a
    // 100 by 40 rectangle becomes 20.
    const float k =
        shape == ImageShape::RoundedRectangle ? std::min(rounding, std::min(r.width, r.height) * 0.5f) : 0.0f;
    // These are the arc centres, from bottom right counter-clockwise, in step with startAngles.
    // With k at 0 they are the corners themselves, and one point each is enough.
    const Vector2 corners[4] = {{r.x + r.width - k, r.y + k},
                                {r.x + r.width - k, r.y + r.height - k},
                                {r.x + k, r.y + r.height - k},
                                {r.x + k, r.y + k}};
    const float startAngles[4] = {-Pi / 2, 0, Pi / 2, Pi};
    for (int i = 0; i < 4; ++i) {
        if (k <= 0) {
            pts.push_back(corners[i]);
            continue;
        }
        for (int s = 0; s <= 5; ++s) {
            const float a = startAngles[i] + (Pi / 2) * static_cast<float>(s) / 5;
            pts.push_back(corners[i] + Vector2(std::cos(a), std::sin(a)) * k);
        }
    }
    return pts; // counter-clockwise with y up
}

// Keeps the part of a convex polygon where sign * (p[axis] - value) <= 0.
std::vector<Vector2> Clip(const std::vector<Vector2>& poly, int axis, float value, float sign) {
    std::vector<Vector2> out;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % n];
        // Signed distances from the cut, negative on the kept side.
        const float da = sign * (a[axis] - value), db = sign * (b[axis] - value);
        if (da <= 0) out.push_back(a);
        // Adds the point where the edge crosses the cut. For an edge from 2 to 6 and a cut at 5,
        // da is -3 and db is 1, so the fraction is 0.75 and the point lands on 5. A polygon wholly
        // outside comes back empty.
        if ((da < 0) != (db < 0) && da != db) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

// Where a ray from the centre leaves a convex polygon.
Vector2 Boundary(const std::vector<Vector2>& poly, Vector2 centre, Vector2 dir) {
    float best = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vector2 a = poly[i] - centre, b = poly[(i + 1) % poly.size()] - centre, e = b - a;
        const float den = dir.x * e.y - dir.y * e.x;
        // The ray is parallel to this edge and has no single crossing with it.
        if (std::fabs(den) < 1e-9f) continue;
        // Solves dir * t = a + e * u with cross products. For dir (1, 0) and an edge from (10, -5)
        // to (10, 5), t is 10 and u is 0.5.
        const float t = (a.x * e.y - a.y * e.x) / den, u = (a.x * dir.y - a.y * dir.x) / den;
        // The slack on u keeps a ray through a corner from slipping between two edges. Hits behind
        // the centre have a negative t and are dropped; with no hit at all the centre is returned.
        if (t > best && u >= -1e-4f && u <= 1 + 1e-4f) best = t;
    }
    return centre + dir * best;
}

float OriginAngle(FillOrigin o) {
    switch (o) {
    case FillOrigin::Bottom:
        return -Pi / 2;
    case FillOrigin::Right:
        return 0;
    case FillOrigin::Top:
        return Pi / 2;
    case FillOrigin::Left:
        return Pi;
    }
    // Reached only by a value outside the enum, which is treated as Top.
    return Pi / 2;
}

// Angles of the radial sweep (y up: counter-clockwise positive), with the outline's corners included.
std::vector<float> SweepAngles(const Image& img, const std::vector<Vector2>& poly, Vector2 centre) {
    const float start = OriginAngle(img.Origin());
    // Callers must pass a fill amount above 0, since the sweep is a divisor below; DrawImage
    // returns early for an empty fill.
    const float sweep = 2 * Pi * img.FillAmount() * (img.FillClockwise() ? -1.0f : 1.0f);
    std::vector<float> t; // fractions of the sweep
    // Steps of at most 4 degrees: a quarter fill sweeps 90 degrees and takes 23 steps.
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (4 * Deg2Rad))));
    for (int i = 0; i <= steps; ++i)
        t.push_back(static_cast<float>(i) / static_cast<float>(steps));
    // Without the corners, a wedge's straight outer side would cut them off. For a square filled a
    // quarter clockwise from Top, the corner at 45 degrees is 45 into a sweep of 90, so it is
    // added at fraction 0.5.
    for (const Vector2& p : poly) {
        float a = std::atan2(p.y - centre.y, p.x - centre.x) - start;
        if (sweep < 0) a = -a;
        a = Repeat(a, 2 * Pi);
        const float f = a / std::fabs(sweep);
        if (f > 0 && f < 1) t.push_back(f);
    }
    // The corners were appended after the even steps, and DrawImage joins neighbouring angles into
    // wedges, so order matters.
    std::sort(t.begin(), t.end());
    for (float& f : t)
        f = start + sweep * f;
    return t;
}

// Divides the graphic's own colour alpha out of its effective alpha, because ToU32 multiplies by
// the colour's alpha again: a colour alpha of 0.5 with an effective 0.25 gives 0.5. The floor
// avoids dividing by zero for a fully transparent colour.
float ToolAlpha(const Graphic& g) {
    return g.EffectiveAlpha() / std::max(1e-6f, g.GetColor().a);
}

Color ControlTint(const Graphic& g, Color c) {
    // Looks at the graphic's own object only, so a label on a child object keeps its colour. Not
    // being interactable wins over being pressed.
    if (const auto* s = g.GetComponent<Selectable>(); s && s->Enabled()) {
        if (!s->IsInteractable()) {
            c.r *= 0.75f;
            c.g *= 0.75f;
            c.b *= 0.75f;
            c.a *= 0.6f;
        } else if (s->IsPressed()) {
            c.r *= 0.8f;
            c.g *= 0.8f;
            c.b *= 0.8f;
        }
    }
    return c;
}

// Clipping can leave fewer than three points, which have no area. Outline's counter-clockwise
// order turns clockwise when y is flipped, as ImGui's anti-aliased fill expects.
void FillConvex(ImDrawList* dl, const std::vector<ImVec2>& pts, ImU32 col) {
    if (pts.size() >= 3) dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col);
}

void DrawImage(ImDrawList* dl, const Image& img, Projector& project) {
    const Rect r = img.Rect().GetRect();
    if (r.width <= 0 || r.height <= 0) return;
    const Color c = ControlTint(img, img.GetColor());
    const ImU32 col = ToU32(c, ToolAlpha(img));
    // Too faint to leave any alpha in the 8-bit colour.
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    if (img.Type() == ImageType::Filled && img.FillAmount() <= 0) return;
    const Matrix4x4 m = img.transform().LocalToWorldMatrix();
    auto P = [&](Vector2 p) { return project(MultiplyPoint(m, {p.x, p.y, 0})); };
    const Vector2 centre = r.Center();
    const bool ring = img.Shape() == ImageShape::Ring;
    // A full radial fill is not treated as radial, so shapes other than a ring then take the
    // ordinary path below.
    const bool radial =
        img.Type() == ImageType::Filled && img.Method() == FillMethod::Radial360 && img.FillAmount() < 1;
    std::vector<Vector2> poly = Outline(img.Shape(), r, img.Rounding());
    if (img.Type() == ImageType::Filled && img.Method() != FillMethod::Radial360 && img.FillAmount() < 1) {
        const int axis = img.Method() == FillMethod::Horizontal ? 0 : 1;
        const float lo = axis == 0 ? r.x : r.y, size = axis == 0 ? r.width : r.height;
        const bool fromMax = img.Origin() == FillOrigin::Right || img.Origin() == FillOrigin::Top;
        // Keeps the share next to the origin. With x from -100 to 100 and a fill of 0.25, filling
        // from the left keeps x up to -50, and from Right the cut is at 50 with the sign turned,
        // keeping x from 50 up.
        poly = fromMax ? Clip(poly, axis, lo + size * (1 - img.FillAmount()), -1.0f)
                       : Clip(poly, axis, lo + size * img.FillAmount(), 1.0f);
    }
    if (img.Shape() == ImageShape::Frame) {
        // For a frame, Rounding() is the thickness of the bands rather than a corner radius.
        const float t = std::min(img.Rounding(), std::min(r.width, r.height) * 0.5f);
        // The side bands are shortened by t at both ends so the bands do not overlap, which would
        // show as darker corners in a translucent colour. A height of 60 with t 5 leaves sides of
        // 50.
        const Rect bands[4] = {{r.x, r.y, r.width, t},
                               {r.x, r.y + r.height - t, r.width, t},
                               {r.x, r.y + t, t, r.height - 2 * t},
                               {r.x + r.width - t, r.y + t, t, r.height - 2 * t}};
        for (const Rect& b : bands) {
            std::vector<ImVec2> pts;
            for (const Vector2& p : Outline(ImageShape::Rectangle, b, 0))
                pts.push_back(P(p));
            if (project.ok) FillConvex(dl, pts, col);
        }
        return;
    }
    // The draw list is shared with everything drawn later, so its flags are put back after the
    // triangles.
    const ImDrawListFlags flags = dl->Flags;
    if (ring || radial) {
        // Fans and bands are drawn as triangles; anti-aliased fringes would show their seams.
        dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        std::vector<float> angles;
        if (radial) {
            angles = SweepAngles(img, poly, centre);
        } else {
            // 49 angles for 48 bands: the last one equals the first, which closes the ring.
            for (int i = 0; i <= 48; ++i)
                angles.push_back(2 * Pi * static_cast<float>(i) / 48);
        }
        const float thickness = std::min(img.Rounding(), std::min(r.width, r.height) * 0.5f);
        // The hole's size as a share of the outer distance: 100 by 100 with a thickness of 10
        // gives 1 - 10 / 50 = 0.8. The same share applies in all directions, so the band of a
        // stretched ring varies in width.
        const float inner = ring ? 1 - thickness / std::max(1e-3f, std::min(r.width, r.height) * 0.5f) : 0.0f;
        for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
            const Vector2 o0 = Boundary(poly, centre, {std::cos(angles[i]), std::sin(angles[i])});
            const Vector2 o1 = Boundary(poly, centre, {std::cos(angles[i + 1]), std::sin(angles[i + 1])});
            if (ring) {
                const Vector2 i0 = centre + (o0 - centre) * inner, i1 = centre + (o1 - centre) * inner;
                dl->AddQuadFilled(P(i0), P(o0), P(o1), P(i1), col);
            } else {
                dl->AddTriangleFilled(P(centre), P(o0), P(o1), col);
            }
        }
        dl->Flags = flags;
        return;
    }
    std::vector<ImVec2> pts;
    for (const Vector2& p : poly)
        pts.push_back(P(p));
    // One corner at or behind the near plane drops the whole shape, as its projected points would
    // be meaningless.
    if (project.ok) FillConvex(dl, pts, col);
}

// Reads the enum as a 3 by 3 grid, row by row from the top left, so its values must keep that
// order: 5 is row 1, column 2, the middle right. When min equals max, the block hangs from that
// single point.
ImVec2 Anchor(TextAnchor a, const ImVec2& min, const ImVec2& max, const ImVec2& size) {
    const int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    const float x = col == 0 ? min.x : col == 1 ? (min.x + max.x - size.x) * 0.5f : max.x - size.x;
    const float y = row == 0 ? min.y : row == 1 ? (min.y + max.y - size.y) * 0.5f : max.y - size.y;
    return {x, y};
}

// Points into the wrapped string without copying, so the string must stay alive and unchanged
// while the lines are used.
struct Line {
    const char* begin;
    const char* end;
    float width;
};

std::vector<Line> WrapLines(ImFont* font, float size, const std::string& text, float wrapWidth) {
    std::vector<Line> lines;
    const char* s = text.c_str();
    const char* const e = s + text.size();
    // The test includes the end, so a trailing newline still yields an empty last line: "a\n"
    // gives two lines.
    while (s <= e) {
        const char* nl = std::find(s, e, '\n');
        const char* p = s;
        do {
            const char* cut =
                wrapWidth > 0 ? font->CalcWordWrapPositionA(size / font->FontSize, p, nl, wrapWidth) : nl;
            // When not even one character fits, one is taken anyway; otherwise the loop would
            // never advance. An empty line keeps its zero length.
            if (cut == p) cut = nl == p ? nl : p + 1;
            lines.push_back({p, cut, font->CalcTextSizeA(size, FLT_MAX, 0, p, cut).x});
            p = cut;
            // Spaces at a wrap are dropped so the next line starts with its first word.
            while (p < nl && *p == ' ')
                ++p;
        } while (p < nl);
        s = nl + 1;
    }
    return lines;
}

void DrawTextBlock(ImDrawList* dl, const std::string& text, float size, ImVec2 min, ImVec2 max,
                   TextAnchor align, ImU32 col, ImU32 outline, float wrapWidth) {
    ImFont* font = g_uiFont ? g_uiFont : ImGui::GetFont();
    if (text.empty() || size < 1 || !font) return;
    const std::vector<Line> lines = WrapLines(font, size, text, wrapWidth);
    float width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.width);
    // At size 20 each line takes 22 pixels, so three lines make a block 66 high.
    const float lineHeight = size * 1.1f;
    const ImVec2 block(width, lineHeight * static_cast<float>(lines.size()));
    const ImVec2 origin = Anchor(align, min, max, block);
    const int col3 = static_cast<int>(align) % 3;
    // The outline offset grows with the text, 2 pixels at size 40, but is never below 1.
    const float o = std::max(1.0f, size / 20);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // The block is as wide as its widest line; narrower lines are aligned inside it by the
        // same column as the block itself.
        const float x = col3 == 0   ? origin.x
                        : col3 == 1 ? origin.x + (width - l.width) * 0.5f
                                    : origin.x + width - l.width;
        const ImVec2 pos(x, origin.y + lineHeight * static_cast<float>(i));
        // The outline is eight copies shifted in 45-degree steps, drawn before the fill so the
        // text lies on top. A fully transparent outline skips them.
        if ((outline >> IM_COL32_A_SHIFT) != 0)
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * Pi / 4;
                dl->AddText(font, size, ImVec2(pos.x + std::cos(a) * o, pos.y + std::sin(a) * o), outline,
                            l.begin, l.end);
            }
        dl->AddText(font, size, pos, col, l.begin, l.end);
    }
}

void DrawLabel(ImDrawList* dl, const Text& t, Projector& project) {
    const Rect r = t.Rect().GetRect();
    const Matrix4x4 m = t.transform().LocalToWorldMatrix();
    const ImVec2 a = project(MultiplyPoint(m, {r.x, r.y + r.height, 0}));
    const ImVec2 b = project(MultiplyPoint(m, {r.x + r.width, r.y, 0}));
    // One canvas unit below the top-left corner; its projected distance from that corner gives the
    // text scale. At 2 pixels per unit a font size of 30 is drawn at 60.
    const ImVec2 up = project(MultiplyPoint(m, {r.x, r.y + r.height - 1, 0}));
    if (!project.ok) return;
    const float unit = std::hypot(up.x - a.x, up.y - a.y); // pixels per canvas unit
    // Taken per axis, so min stays the smaller corner even if the element is turned or mirrored.
    // The text itself is drawn upright within this box.
    const ImVec2 min(std::min(a.x, b.x), std::min(a.y, b.y)), max(std::max(a.x, b.x), std::max(a.y, b.y));
    const float alpha = ToolAlpha(t);
    DrawTextBlock(dl, t.GetText(), t.FontSize() * unit, min, max, t.Alignment(), ToU32(t.GetColor(), alpha),
                  ToU32(t.OutlineColor(), alpha), max.x - min.x);
}

void DrawTree(ImDrawList* dl, const GameObject& go, Projector& project) {
    // An inactive object hides its whole sub-tree. A disabled component below hides only itself,
    // and the children are still visited.
    if (!go.ActiveInHierarchy()) return;
    for (const auto& c : go.Components()) {
        if (c->IsDestroying() || !c->Enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get())) {
            DrawImage(dl, *img, project);
            project.ok = true;
        } else if (auto* label = dynamic_cast<const Text*>(c.get())) {
            DrawLabel(dl, *label, project);
            project.ok = true;
        }
    }
    for (Transform* child : go.transform().Children())
        DrawTree(dl, child->gameObject(), project);
}

void DrawWorldTexts(ImDrawList* dl, const Scene& scene, const Camera& cam, float height) {
    std::vector<std::pair<WorldText*, Vector3>> texts;
    for (WorldText* t : scene.Listed<WorldText>()) {
        if (t->Text().empty()) continue;
        const Vector3 s = cam.WorldToScreenPoint(t->transform().Position());
        // Points at or behind the near plane have no usable screen position.
        if (s.z <= cam.NearClipPlane()) continue;
        texts.emplace_back(t, s);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        if (a.first->SortingOrder() != b.first->SortingOrder())
            return a.first->SortingOrder() < b.first->SortingOrder();
        // Within one SortingOrder the farther text is drawn first, so the nearer one ends up on
        // top.
        return a.second.z > b.second.z;
    });
    const float tanHalf = std::tan(cam.FieldOfView() * Deg2Rad * 0.5f);
    for (const auto& [t, s] : texts) {
        // At depth z the screen's height spans 2 * z * tanHalf world units. With a 60-degree view
        // and z 10 that is about 11.55, so text 1 unit high on a 1080-pixel screen comes to about
        // 94 pixels.
        const float px = t->FontSize() * t->transform().LossyScale().y * height / (2 * s.z * tanHalf);
        const ImVec2 p(s.x, height - s.y);
        const TextAnchor align = t->Alignment() == TextAlignment::Left    ? TextAnchor::MiddleLeft
                                 : t->Alignment() == TextAlignment::Right ? TextAnchor::MiddleRight
                                                                          : TextAnchor::MiddleCenter;
        // Passing p as both corners hangs the block from the projected point, and a wrap width of
        // 0 breaks lines at newlines only.
        DrawTextBlock(dl, t->Text(), px, p, p, align, ToU32(t->GetColor()), ToU32(t->OutlineColor()), 0);
    }
}

void DrawJoysticks(ImDrawList* dl, const Scene& scene, float height) {
    for (Joystick* j : scene.Listed<Joystick>()) {
        // A stick is visible only while it is being dragged.
        if (!j->IsDragging()) continue;
        const Vector2 c = j->BackgroundPosition(), h = c + j->HandleAnchoredPosition();
        const float r = j->BackgroundRadius();
        dl->AddCircleFilled(ImVec2(c.x, height - c.y), r, IM_COL32(255, 255, 255, 60), 48);
        dl->AddCircle(ImVec2(c.x, height - c.y), r, IM_COL32(255, 255, 255, 150), 48, 3.0f);
        dl->AddCircleFilled(ImVec2(h.x, height - h.y), r * 0.42f, IM_COL32(255, 255, 255, 200), 32);
    }
}

} // namespace

std::string FindUiFontPath(std::string& error) {
    const char* env = std::getenv("XDG_DATA_DIRS");
    // An unset or empty variable falls back to the standard XDG directories. The first directory
    // holding the font wins.
    std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
    std::stringstream ss(dirs);
    std::string dir, searched;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        const std::filesystem::path p = std::filesystem::path(dir) / "fonts/truetype/dejavu/DejaVuSans.ttf";
        // With an error code, a path that cannot be examined counts as not found instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
        searched += (searched.empty() ? "" : ", ") + p.string();
    }
    error = "The UI font DejaVuSans.ttf was not found (looked in: " + searched +
            "). Install the Debian package fonts-dejavu-core.";
    return {};
}

// Loads the same file twice: at toolSize as ImGui's default font, and at the bake size for the
// scene's UI text. On failure it returns false with the reason in error.
bool LoadUiFonts(float toolSize, std::string& error) {
    const std::string path = FindUiFontPath(error);
    if (path.empty()) return false;
    ImGuiIO& io = ImGui::GetIO();
    ImFont* tool = io.Fonts->AddFontFromFileTTF(path.c_str(), toolSize);
    g_uiFont = io.Fonts->AddFontFromFileTTF(path.c_str(), UiFontBakeSize);
    if (!tool || !g_uiFont) {
        error = "The UI font " + path + " could not be read";
        // Drops a half-finished load, so text drawing goes back to ImGui's font.
        g_uiFont = nullptr;
        return false;
    }
    io.FontDefault = tool;
    return true;
}

void DrawUi(const Scene& scene) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float height = static_cast<float>(Screen::Height());
    // Elements moved since the last layout would otherwise be drawn at their old places.
    Canvas::LayoutAll(scene);
    const Camera* cam = Camera::Main(scene);
    if (cam) DrawWorldTexts(dl, scene, *cam, height);
    std::vector<Canvas*> canvases = Canvas::InDrawOrder(scene);
    // World-space canvases go first whatever their SortingOrder, so screen-space ones cover them;
    // being stable, the split keeps the sorted order within each group.
    std::stable_partition(canvases.begin(), canvases.end(),
                          [](Canvas* c) { return c->RenderMode() == CanvasRenderMode::WorldSpace; });
    for (Canvas* c : canvases) {
        if (c->RenderMode() == CanvasRenderMode::WorldSpace && !cam) continue;
        Projector project{c, cam, height};
        DrawTree(dl, c->gameObject(), project);
    }
    DrawJoysticks(dl, scene, height);
}

} // namespace engine
