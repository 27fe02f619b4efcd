/*
 * Shows a pointer near the screen's edge towards a target that is out of view. Update hides the
 * images first and enables them again only after its checks pass, so every early return leaves the
 * pointer hidden. The pointer lies where a line from the player's screen position towards the
 * target meets a box slightly smaller than the screen.
 */
#include "game/presentation/RadarManager.h"

#include <cmath>

#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

void RadarManager::Awake() {
    Singleton<RadarManager>::Awake();
    _mainCamera = engine::Handle(engine::Camera::Main(scene()));
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    // On a 1000 by 2000 screen the box spans 50 to 950 across and 100 to 1900 up. It is measured
    // once, here.
    _screenBounds = Bounds{{w / 2, h / 2, 0}, {0.9f * w, 0.9f * h, 0.9f}};
    SetImagesEnabled(false);
}

void RadarManager::SetImagesEnabled(bool enabled) {
    for (const auto& handle : _images)
        if (engine::Image* image = handle.Get()) image->SetEnabled(enabled);
}

void RadarManager::EnableRadar(engine::Vector2 radarCenter, engine::Vector2 direction) {
    SetImagesEnabled(true);
    if (engine::RectTransform* parent = _radarParent.Get()) {
        parent->transform().SetPosition({radarCenter.x, radarCenter.y, 0});
        // A direction of (0, 1) gives 90 degrees, and (1, 0) gives 0.
        const float degrees = engine::Rad2Deg * std::atan2(direction.y, direction.x);
        parent->transform().SetRotation(engine::Euler(0, 0, degrees));
    }
    if (engine::Image* progress = _progress.Get())
        progress->transform().SetLocalRotation(engine::Euler(0, 0, 180));
}

void RadarManager::DisableRadars() {
    SetImagesEnabled(false);
}

void RadarManager::SetProgressBarForTutorialEnabled(bool enabled) {
    if (engine::GameObject* bar = _progressBarObject.Get()) bar->SetActive(enabled);
}

void RadarManager::Update() {
    DisableRadars();
    const engine::Transform* target = _target.Get();
    const engine::Transform* player = _player.Get();
    if (!_mainCamera) _mainCamera = engine::Handle(engine::Camera::Main(scene()));
    const engine::Camera* camera = _mainCamera.Get();
    if (!target || !player || !camera) return;
    const engine::Vector3 viewport = camera->WorldToViewportPoint(target->Position());
    if (viewport.x >= 0 && viewport.x <= 1 && viewport.y >= 0 && viewport.y <= 1) return;
    // The fill sweeps from 0 to 1 every 2 s: at 3 s it is 1.5 less 1, so 0.5.
    if (engine::Image* progress = _progress.Get())
        progress->SetFillAmount(std::fmod(engine::Time::Now() * 0.5f, 1.0f));
    const engine::Vector3 d = engine::Normalized(target->Position() - player->Position());
    const engine::Vector3 sp3 = camera->WorldToScreenPoint(player->Position());
    // The screen direction comes from a point one unit from the player, not from the target, which
    // may be behind the camera, where its projection would be mirrored.
    const engine::Vector3 ahead = camera->WorldToScreenPoint(player->Position() + d);
    const engine::Vector2 sp{sp3.x, sp3.y};
    const engine::Vector2 sd = engine::Normalized(engine::Vector2(ahead.x, ahead.y) - sp);
    float distance = 0;
    if (!_screenBounds.IntersectRay({sp.x, sp.y, 0}, {sd.x, sd.y, 0}, distance)) return;
    // As sd has length 1, the distance is in pixels: from (500, 1000) heading right on that 1000
    // by 2000 screen it is 450, which puts the pointer at x 950.
    EnableRadar(sp + sd * std::fabs(distance), sd);
}

void RadarManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_target", _target);
    v.Field("_player", _player);
    v.Field("_images", _images);
    v.Field("_progressBarObject", _progressBarObject);
    v.Field("_radar", _radar);
    v.Field("_radarParent", _radarParent);
    v.Field("_progress", _progress);
}
