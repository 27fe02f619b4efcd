/*
 * Derives the box's centre and size from the four markers' current positions.
 */
#include "game/presentation/WorldBounds.h"

#include "platform/scene/Transform.h"

void WorldBounds::UpdateBounds() {
    const engine::Transform *left = _left.Get(), *right = _right.Get(), *top = _top.Get(),
                            *bottom = _bottom.Get();
    // A missing marker leaves the last box: there is nothing to measure.
    if (!left || !right || !top || !bottom) return;
    const engine::Vector3 l = left->Position(), r = right->Position(), t = top->Position(),
                          b = bottom->Position();
    _bounds.center = {(r.x + l.x) / 2 + _offset.x, (t.y + b.y) / 2 + _offset.y, (t.z + b.z) / 2 + _offset.z};
    // Scale applies before the extra size, and neither moves the centre: x markers at -4 and 6
    // with scale 1 and extra 2 give centre 1 and size 12. Differences are signed, so right must
    // exceed left, and top must exceed bottom in y and z.
    _bounds.size = {(r.x - l.x) * _boundsScale.x + _extraSize.x, (t.y - b.y) * _boundsScale.y + _extraSize.y,
                    (t.z - b.z) * _boundsScale.z + _extraSize.z};
}

void WorldBounds::VisitFields(engine::FieldVisitor& v) {
    v.Field("_left", _left);
    v.Field("_right", _right);
    v.Field("_top", _top);
    v.Field("_bottom", _bottom);
    v.Field("_extraSize", _extraSize);
    v.Field("_offset", _offset);
    v.Field("_boundsScale", _boundsScale);
}
