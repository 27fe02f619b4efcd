/*
 * Runs a scene in an SDL window: opens the window and its GL context, starts Dear ImGui, installs
 * the GL renderer, then loops until quit or the frame limit. A loop pass drains SDL events into
 * input and lifecycle notifications, begins an ImGui frame, steps the frame loop, adds the overlay
 * and notice, draws ImGui, swaps and waits out the rest of the frame time. Pointer positions reach
 * the game in drawable pixels with a bottom-left origin, while ImGui works in window points from
 * the top left, so Window converts between the two. Teardown order matters, because the GL objects
 * must go while the context exists.
 */
#include "app/WindowRun.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/analytics/PurchaseUserAnalytics.h"
#include "platform/analytics_sdk/AnalyticsSdk.h"
#include "platform/app/FrameLoop.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UiDraw.h"

using namespace engine;

namespace {

// Owns the SDL video subsystem, the window, the GL context and the ImGui context. Its handles and
// flags are set only once the matching step succeeds, so the destructor can undo a start that
// stopped halfway.
class Window {
public:
    // Undoes the start in reverse. The ImGui backends go before the ImGui context they store their
    // data in, and the OpenGL one also needs the GL context to delete its objects.
    ~Window() {
        if (_imguiGl) ImGui_ImplOpenGL3_Shutdown();
        if (_imguiSdl) ImGui_ImplSDL2_Shutdown();
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        if (_sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // On failure `error` holds the message and whatever was already created stays for the
    // destructor to release.
    bool Open(const WindowOptions& o, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error, "Cannot start SDL video");
        _sdl = true;
        // SDL reads these attributes when it creates the window and context, so they have to be
        // set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        _window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!_window) return Fail(error, "Cannot open a window");
        // The window's own framebuffer is single-sampled: the renderer smooths edges in its own
        // multisampled target and resolves into it.
        _context = SDL_GL_CreateContext(_window);
        if (!_context) return Fail(error, "Cannot create an OpenGL 3.3 core context");
        SDL_GL_MakeCurrent(_window, _context);
        SDL_GL_SetSwapInterval(0); // the loop paces itself
        UpdateScreenSize();
        return true;
    }

    // Needs an open window. `fontMissing` separates a font failure from a backend failure, so that
    // RunWindowed can return a different exit code. After a font failure neither backend has
    // started and the destructor has only the ImGui context to destroy.
    bool StartImGui(std::string& error, bool& fontMissing) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // no settings file next to the game
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        if (!LoadUiFonts(16.0f, error)) {
            fontMissing = true;
            return false;
        }
        _imguiSdl = ImGui_ImplSDL2_InitForOpenGL(_window, _context);
        // The short circuit leaves the OpenGL backend unstarted when the SDL one failed, which
        // keeps both shutdown flags truthful.
        _imguiGl = _imguiSdl && ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!_imguiGl) error = "Cannot start the UI drawing on this OpenGL context";
        return _imguiGl;
    }

    // Refreshes the drawable size and the pixels per window point; run it after each size change
    // or pointer positions drift. On a high-density display a 540x960 window may have a 1080x1920
    // drawable, giving a scale of 2 on both axes. A window size of zero falls back to a scale of 1
    // instead of dividing by zero.
    void UpdateScreenSize() {
        int w = 0, h = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        SDL_GetWindowSize(_window, &ww, &wh);
        Screen::SetSize(w, h);
        _scaleX = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
        _scaleY = wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f;
    }

    // Window coordinates (origin top-left, points) to screen pixels (origin bottom-left).
    Vector2 ToScreen(float x, float y) const {
        // With a scale of 2 and a screen height of 1920, window point (100, 200) becomes pixel
        // (200, 1920 - 400) = (200, 1520).
        return {x * _scaleX, static_cast<float>(Screen::Height()) - y * _scaleY};
    }
    // And back.
    ImVec2 ToWindow(Vector2 p) const {
        return {p.x / _scaleX, (static_cast<float>(Screen::Height()) - p.y) / _scaleY};
    }

    SDL_Window* Sdl() const { return _window; }

private:
    // Call it straight after the SDL call that failed, since it appends SDL's current error text.
    // Returning false lets callers fail in a single statement.
    bool Fail(std::string& error, const char* what) {
        error = std::string(what) + ": " + SDL_GetError() +
                " (for runs without a display, set SDL_VIDEODRIVER=offscreen or use xvfb-run)";
        return false;
    }
    bool _sdl = false, _imguiSdl = false, _imguiGl = false;
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    float _scaleX = 1, _scaleY = 1;
};

// ---- debug overlay ----

void ObjectTree(const Transform& t) {
    const GameObject& go = t.gameObject();
    if (!go.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(150, 150, 150, 255));
    // The object's index serves as the ImGui id, so siblings that share a name still open and
    // close separately. An object with neither children nor components is drawn as a leaf without
    // an arrow.
    const bool open =
        ImGui::TreeNodeEx(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(go.Id().index)),
                          t.ChildCount() == 0 && go.Components().empty() ? ImGuiTreeNodeFlags_Leaf : 0, "%s",
                          go.Name().c_str());
    // Popped before the children are drawn, so that each object chooses its own colour. The
    // condition must match the push above to keep ImGui's style stack balanced.
    if (!go.ActiveInHierarchy()) ImGui::PopStyleColor();
    // A closed node pushed nothing on the tree stack, so TreePop must not run for it.
    if (!open) return;
    for (const auto& c : go.Components())
        ImGui::BulletText("%.*s%s", static_cast<int>(c->TypeName().size()), c->TypeName().data(),
                          c->Enabled() ? "" : " (disabled)");
    for (const Transform* child : t.Children())
        ObjectTree(*child);
    ImGui::TreePop();
}

// Outlines enabled colliders, triggers in yellow and solid ones in green. It runs before
// loop.Step, so the outlines use the poses from before that step.
void DrawColliders(const Scene& scene) {
    const Color solid(0.2f, 1.0f, 0.3f, 1.0f), trigger(1.0f, 0.85f, 0.2f, 1.0f);
    for (Collider* c : scene.FindObjectsOfType<Collider>()) {
        if (!c->Enabled()) continue;
        const Color col = c->IsTrigger() ? trigger : solid;
        const Transform& t = c->transform();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            DebugDraw::WireBox(t.TransformPoint(box->Center()), box->Size() * t.LossyScale(), t.Rotation(),
                               col);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            // A sphere stays a sphere under uneven scale by taking the largest absolute axis:
            // radius 0.5 at scale (1, -3, 2) is drawn with radius 1.5.
            const Vector3 s = glm::abs(t.LossyScale());
            DebugDraw::WireSphere(t.TransformPoint(sphere->Center()),
                                  sphere->Radius() * std::max({s.x, s.y, s.z}), col);
        } else {
            // Other shapes are shown by their world-aligned bounds, already in world space and so
            // drawn without rotation. Bounds from (0, 0, 0) to (2, 4, 2) give a box centred at (1,
            // 2, 1) of size (2, 4, 2).
            Vector3 lo, hi;
            c->GetWorldBounds(lo, hi);
            DebugDraw::WireBox((lo + hi) * 0.5f, hi - lo, QuaternionIdentity(), col);
        }
    }
}

// The overlay's rectangle in window points (origin top-left), as last drawn; empty when hidden.
struct OverlayRect {
    ImVec2 min{0, 0}, max{0, 0};
    bool Holds(ImVec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

// Frame timing shown by the overlay, smoothed over about half a second so it can be read.
struct FrameTiming {
    float intervalMs = 0; // from one frame's start to the next: what the player gets
    float workMs = 0;     // the part of it spent running and drawing the frame
    void Add(float interval, float work) {
        // The first sample is taken whole, so the display doesn't climb from zero; later ones move
        // the value by 6% of the difference. After 16 ms, a 20 ms frame gives 16 + 4 * 0.06 =
        // 16.24 ms. The factor is computed before intervalMs changes, so both values use the same
        // one.
        const float k = intervalMs == 0 ? 1.0f : 0.06f;
        intervalMs += (interval - intervalMs) * k;
        workMs += (work - workMs) * k;
    }
};

// What the game reports: the queue, the newest events with their bags, the pending user properties.
void AnalyticsPage() {
    if (!ImGui::CollapsingHeader("Analytics", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const std::int64_t queued = AnalyticsSdk::QueueLength();
    // A negative length stands for a service that isn't running, while 0 is an empty queue.
    if (queued < 0)
        ImGui::TextUnformatted("Analytics service not started");
    else
        ImGui::Text("Queued, not yet delivered: %lld", static_cast<long long>(queued));
    if (const auto* users = TazuLabs::Analytics::UserDataProvider::Instance()) {
        std::string pending;
        const auto& bag = users->Pending();
        for (const auto& [k, v] : bag.Ints())
            pending += k + "=" + std::to_string(v) + " ";
        for (const auto& [k, v] : bag.Floats())
            pending += k + "=" + std::to_string(v) + " ";
        for (const auto& [k, v] : bag.Bools())
            pending += k + "=" + (v ? "true " : "false ");
        for (const auto& [k, v] : bag.Strings())
            pending += k + "='" + v + "' ";
        ImGui::TextWrapped("Pending user properties: %s", pending.empty() ? "none" : pending.c_str());
    }
    ImGui::TextUnformatted("Newest events:");
    const auto& recent = AnalyticsSdk::RecentEvents();
    int shown = 0;
    // Walks from the back of the list, where the newest events are, and stops after 15 lines.
    for (auto it = recent.rbegin(); it != recent.rend() && shown < 15; ++it, ++shown)
        ImGui::TextWrapped("%s", it->line.c_str());
}

// Call it between ImGui::NewFrame and ImGui::Render. The window's close button clears `visible`,
// which is the same flag that F1 toggles.
void Overlay(const Scene& scene, const FrameTiming& timing, bool& visible, OverlayRect& rect) {
    const RenderSystem* rs = scene.FindService<RenderSystem>();
    // Position and size apply only on first use, so the overlay can be dragged and resized during
    // the run.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, 420), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    const bool open = ImGui::Begin("Debug (F1)", &visible);
    // Stored before the collapsed case returns, so a press on the title bar alone still counts as
    // a press on the overlay.
    rect.min = ImGui::GetWindowPos();
    rect.max = ImVec2(rect.min.x + ImGui::GetWindowSize().x, rect.min.y + ImGui::GetWindowSize().y);
    if (!open) {
        // ImGui requires End after each Begin, even when Begin reports a collapsed window.
        ImGui::End();
        return;
    }
    // 16.67 ms a frame reads as 60 fps; before the first sample the interval is 0 and the rate
    // shows 0 instead of dividing by it.
    ImGui::Text("%.0f fps (%.2f ms a frame), work %.2f ms",
                timing.intervalMs > 0 ? 1000.0f / timing.intervalMs : 0.0f, timing.intervalMs, timing.workMs);
    ImGui::Text("Objects %zu   frame %lld", scene.ObjectCount(), static_cast<long long>(Time::FrameCount()));
    if (rs) {
        const RenderStats& s = rs->LastStats();
        ImGui::Text("Draws %d + %d, culled %d, triangles %d, decals %d", s.opaqueDraws, s.transparentDraws,
                    s.culled, s.triangles, s.decals);
    }
    for (const char* name : {DebugDraw::Colliders, DebugDraw::NavMesh, DebugDraw::SightArcs})
        DebugDraw::IsOn(name);
    for (const std::string& name : DebugDraw::Categories()) {
        bool on = DebugDraw::IsOn(name);
        // Checkbox returns true only in the frame in which it is clicked, so the category is
        // written back just on a change.
        if (ImGui::Checkbox(name.c_str(), &on)) DebugDraw::SetOn(name, on);
    }
    AnalyticsPage();
    if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen))
        for (const Transform* root : scene.Roots())
            ObjectTree(*root);
    ImGui::End();
}

// ---- notices ----

// The newest notice over the top of the game; `alpha` fades it out.
void DrawNotice(const WindowOptions::Notice& notice, float alpha) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    // Leaves an 8-point margin on both sides; a height of 0 lets the window grow with the wrapped
    // text.
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x - 16, 0));
    ImGui::SetNextWindowBgAlpha(0.9f * alpha);
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          notice.error ? IM_COL32(160, 24, 24, 255) : IM_COL32(24, 120, 48, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)));
    // NoInputs lets the mouse reach an overlay lying under the notice, and the focus flag keeps a
    // new notice from taking focus.
    ImGui::Begin("##notice", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(notice.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::End();
    // Matches the two PushStyleColor calls above; keep the count in step with them.
    ImGui::PopStyleColor(2);
}

// Shows a notice from its arrival: errors until a newer notice, others for a few seconds.
struct NoticeShown {
    int generation = 0;
    Uint64 since = 0;
    void Draw(const WindowOptions::Notice& notice) {
        if (notice.text.empty()) return;
        // The clock restarts only when the generation changes. The notice is fetched again each
        // frame, so comparing the text instead would miss a repeated message.
        if (notice.generation != generation) {
            generation = notice.generation;
            since = SDL_GetTicks64();
        }
        constexpr float Visible = 3.0f, Fade = 1.0f; // seconds
        const float age = static_cast<float>(SDL_GetTicks64() - since) / 1000.0f;
        if (!notice.error && age > Visible + Fade) return;
        // Full strength for 3 seconds, then a linear fade over 1: at 3.5 seconds alpha is 1 - 0.5
        // / 1 = 0.5, and past 4 seconds nothing is drawn. Errors skip the fade.
        DrawNotice(notice, notice.error || age < Visible ? 1.0f : 1.0f - (age - Visible) / Fade);
    }
};

// ---- screenshots ----

bool WriteScreenshot(RenderBackend& backend, const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!backend.ReadPixels(w, h, rgba)) {
        Log::Error("Screenshot failed: the frame could not be read back");
        return false;
    }
    // Alpha is the fourth byte of each RGBA pixel, so this touches bytes 3, 7, 11 and so on.
    // Blending can leave other values there, which would make the PNG partly transparent.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255; // the window is opaque
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        Log::Error("Screenshot failed: cannot write " + path);
        return false;
    }
    std::printf("Screenshot written: %s\n", path.c_str());
    return true;
}

// Per-run state shared by event handling, the frame loop and the press capture. It holds
// references, so the scene, loop, window and options must outlive it.
struct Run {
    Scene& scene;
    FrameLoop& loop;
    Window& window;
    const WindowOptions& options;
    bool running = true;
    bool overlay = false;
    bool paused = false;
    OverlayRect overlayRect;
    SDL_FingerID finger = -1;
    bool fingerDown = false;

    // Turns mouse and touch events into one primary pointer in screen pixels.
    void Pointer(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events with this id. The finger cases below handle
            // those touches already, so letting these through would feed each one twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            Input::FeedPointerDown(
                window.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            Input::FeedPointerUp(
                window.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            Input::FeedPointerMove(
                window.ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger is the primary pointer; others are ignored until it lifts.
            const Vector2 p(e.tfinger.x * static_cast<float>(Screen::Width()),
                            (1 - e.tfinger.y) * static_cast<float>(Screen::Height()));
            if (e.type == SDL_FINGERDOWN && !fingerDown) {
                fingerDown = true;
                finger = e.tfinger.fingerId;
                Input::FeedPointerDown(p);
            } else if (fingerDown && e.tfinger.fingerId == finger) {
                if (e.type == SDL_FINGERUP) {
                    fingerDown = false;
                    Input::FeedPointerUp(p);
                } else {
                    Input::FeedPointerMove(p);
                }
            }
            break;
        }
        default:
            break;
        }
    }

    // Minimizing and going to the background can both report the same pause, so the loop is
    // notified only on an actual change.
    void SetPaused(bool p) {
        if (p == paused) return;
        paused = p;
        loop.NotifyPause(p);
    }

    // Drains the whole SDL queue, so the step sees all input that arrived since the previous
    // frame. ImGui gets each event first, and the game's handling follows whether or not ImGui
    // used it.
    void Events() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            switch (e.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_KEYDOWN:
                // Ignores auto-repeat, or holding F1 would flicker the overlay and holding F5
                // would reload again and again.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_BACKQUOTE) overlay = !overlay;
                if (e.key.keysym.sym == SDLK_ESCAPE) running = false;
                if (e.key.keysym.sym == SDLK_F5 && options.onReloadKey) options.onReloadKey();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                // SDL sends this for any size change, while its RESIZED event covers only those
                // from outside the program.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window.UpdateScreenSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    loop.NotifyFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    loop.NotifyFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    SetPaused(false);
                    break;
                default:
                    break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                SetPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                SetPaused(false);
                break;
            default:
                Pointer(e);
                break;
            }
        }
    }
};

// Waits until `targetSeconds` have passed since `frameStart`, and returns at once when the frame
// already took longer.
void Pace(Uint64 frameStart, double targetSeconds) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
        const double left = targetSeconds - elapsed;
        if (left <= 0) return;
        // Sleeps in whole milliseconds but stops about 1 ms early, because SDL_Delay may overrun;
        // the loop then spins through the rest. At 60 fps after 6 ms of work, 10.67 ms are left,
        // so it sleeps 9 ms and spins for what remains.
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
    }
}

} // namespace

// Returns one of the WindowRun codes. `window` is declared before the renderer, hook and capture
// are set up, so its destructor runs after all of them are gone.
int RunWindowed(Scene& scene, FrameLoop& loop, const WindowOptions& options) {
    if (!options.screenshotPath.empty() && options.frames <= 0) {
        Log::Error("A screenshot needs a frame count: it is taken after that many frames");
        return WindowRunScreenshotFailed;
    }
    Window window;
    std::string error;
    if (!window.Open(options, error)) {
        Log::Error(error);
        return WindowRunNoWindow;
    }
    bool fontMissing = false;
    if (!window.StartImGui(error, fontMissing)) {
        Log::Error(error);
        return fontMissing ? WindowRunNoFont : WindowRunNoWindow;
    }
    // Needs the current GL context that Window::Open made, so it comes after the window has
    // started.
    std::unique_ptr<RenderBackend> gl = CreateGlBackend(error);
    if (!gl) {
        Log::Error("Cannot start the renderer: " + error);
        return WindowRunNoWindow;
    }
    RenderSystem& renderer = RenderSystem::Install(scene, std::move(gl));
    Audio::OpenDevice(); // a window is played by someone: sound on (headless runs stay silent)
    const Scene::HookId uiHook = scene.AddHook(
        FramePhase::Render, [&scene] { DrawUi(scene); }, 100);

    Run run{scene, loop, window, options};
    run.overlay = options.showOverlay;
    // A press on the overlay is the overlay's: it must not start or steer the game.
    const Input::CaptureId overlayCapture = Input::AddPressCapture([&run, &window, &options](Vector2 p) {
        // The visibility flag is tested as well because the rectangle keeps its last drawn bounds
        // after the overlay is hidden. The test is made in window points, the units that the
        // rectangle is stored in.
        const bool taken = run.overlay && run.overlayRect.Holds(window.ToWindow(p));
        if (taken && options.onOverlayPress) options.onOverlayPress();
        return taken;
    });
    NoticeShown notice;
    int frames = 0;
    int result = WindowRunOk;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    FrameTiming timing;
    while (run.running) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        const int fps = Time::TargetFrameRate() > 0 ? Time::TargetFrameRate() : 60;
        // A fixed frame time wins over the clock. Otherwise the first frame, which has no
        // predecessor to measure from, gets the nominal step, 1/60 s at 60 fps, and later frames
        // get the real time between frame starts.
        const float delta = options.fixedFrameTime > 0 ? options.fixedFrameTime
                            : frames == 0              ? 1.0f / static_cast<float>(fps)
                                          : static_cast<float>(static_cast<double>(frameStart - last) / freq);
        last = frameStart;
        run.Events();
        // Quitting here leaves before the ImGui frame begins, so `frames` counts only completed
        // frames and no screenshot is taken.
        if (!run.running) break;
        if (options.beforeFrame) options.beforeFrame(frames);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The ImGui frame must be open before loop.Step, because the UI hook draws through ImGui
        // during the Render phase.
        ImGui::NewFrame();
        if (DebugDraw::IsOn(DebugDraw::Colliders)) DrawColliders(scene);
        loop.Step(delta);
        if (options.afterFrame) options.afterFrame(frames);
        if (run.overlay) Overlay(scene, timing, run.overlay, run.overlayRect);
        if (options.notice) notice.Draw(options.notice());
        ImGui::Render();
        glViewport(0, 0, Screen::Width(), Screen::Height());
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        ++frames;
        // `frames` has just been incremented, so a limit of 3 stops after the frames numbered 0, 1
        // and 2.
        const bool last_frame = options.frames > 0 && frames >= options.frames;
        if (last_frame) run.running = false;
        // Taken after ImGui has drawn, so the picture includes the UI, and before the swap, while
        // the back buffer still holds the frame.
        if (!run.running && !options.screenshotPath.empty() &&
            !WriteScreenshot(*renderer.Backend(), options.screenshotPath))
            result = WindowRunScreenshotFailed;
        SDL_GL_SwapWindow(window.Sdl());
        // Measured before Pace, so the waiting time isn't counted as work.
        const float workMs =
            static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq * 1000.0);
        // Leaves out the first frame, whose delta is nominal and not measured.
        if (frames > 1) timing.Add(delta * 1000.0f, workMs);
        if (run.running) Pace(frameStart, 1.0 / fps);
    }
    if (options.framesRun) *options.framesRun = frames;
    // The check at the top ensures that a screenshot path comes with a positive frame limit, so a
    // smaller count means the window was closed early.
    if (!options.screenshotPath.empty() && frames < options.frames) {
        Log::Error("Screenshot not written: the window closed after " + std::to_string(frames) + " of " +
                   std::to_string(options.frames) + " frames");
        result = WindowRunScreenshotFailed;
    }
    Audio::CloseDevice();
    // The capture refers to locals of this function, so it must be removed before they go out of
    // scope.
    Input::RemovePressCapture(overlayCapture);
    scene.RemoveHook(uiHook);
    RenderSystem::InstallNull(scene); // the GL backend goes while its context is current
    return result;
}
