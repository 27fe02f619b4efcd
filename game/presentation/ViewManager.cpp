/*
 * Recolours the ground material at start and undoes it on destruction, using the colour read
 * before the change.
 */
#include "game/presentation/ViewManager.h"

#include "platform/core/Random.h"

void ViewManager::Start() {
    engine::Material* ground = _ground.Get();
    if (!ground) return;
    _initialColor = ground->GetColor();
    if (_colors.empty()) return;
    const int pick = engine::Random::Range(0, static_cast<int>(_colors.size()));
    ground->SetColor(_colors[static_cast<std::size_t>(pick)].Ground);
    _changed = true;
}

void ViewManager::OnDestroy() {
    // Without _changed, an instance that never recoloured the ground could overwrite it with the
    // default white.
    if (engine::Material* ground = _ground.Get(); ground && _changed) ground->SetColor(_initialColor);
}

void ViewManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_ground", _ground);
    v.Field("_colors", _colors);
}
