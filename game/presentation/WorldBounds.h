#pragma once
// WorldBounds: the level's axis-aligned box, from four designer markers (left/right give x, top and
// bottom give y and z), scaled, grown and shifted by designer values. Recomputed on UpdateBounds()
// (at every level load, and by the camera's bounds modifier every frame). AiBoundsProvider names the
// box inside which enemies may move. Frame thread only.
#include "game/presentation/Bounds.h"
#include "library/services/Singleton.h"
#include "platform/scene/Component.h"

class WorldBounds : public engine::Component, public IBoundsProvider {
public:
    const Bounds& GetBounds() const override { return _bounds; }
    void UpdateBounds() override;
    engine::Vector3 ClampPosition(const engine::Vector3& position) const {
        return _bounds.ClosestPoint(position);
    }
    bool IsInside(const engine::Vector3& position) const { return _bounds.Contains(position); }

    void Awake() override { UpdateBounds(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Transform> _left, _right, _top, _bottom;
    engine::Vector3 _extraSize{0};
    engine::Vector3 _offset{0};
    engine::Vector3 _boundsScale{1, 1, 1};
    Bounds _bounds;
};

class AiBoundsProvider : public Singleton<AiBoundsProvider> {
public:
    WorldBounds* AiBounds() const { return _aiBounds.Get(); } // null when unset
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_aiBounds", _aiBounds); }

private:
    engine::Handle<WorldBounds> _aiBounds;
};
