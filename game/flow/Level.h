#pragma once
// Level: sits on the root of every level template and marks its finish line (only the world z of the
// placeholder is used). Frame thread only.
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class Level : public engine::Component {
public:
    // The finish mark of this level; null when the template has none.
    engine::Transform* FinishPlaceholder() const { return _finishPlaceholder.Get(); }
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_finishPlaceholder", _finishPlaceholder); }

private:
    engine::Handle<engine::Transform> _finishPlaceholder;
};
