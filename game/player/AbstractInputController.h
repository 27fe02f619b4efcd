#pragma once
// AbstractInputController: base of the pointer readers. Each frame a reader raises at most one of its
// three events, carrying the pointer's position in camera-plane coordinates (x across, z up the
// screen, y always 0; world units). Frame thread only.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class AbstractInputController : public engine::Component {
public:
    engine::Event<engine::Vector3> MouseTapEvent;     // the pointer went down this frame
    engine::Event<engine::Vector3> MouseMoveEvent;    // the pointer is held this frame (moved or not)
    engine::Event<engine::Vector3> MouseReleaseEvent; // the pointer went up this frame

    // While false the reader raises nothing (designer-set; on in the game scene).
    bool IsInputEnabled = true;

    void VisitFields(engine::FieldVisitor& v) override { v.Field("IsInputEnabled", IsInputEnabled); }
};
