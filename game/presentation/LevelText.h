#pragma once
// LevelText: the level number label ("Lv. 7"). Frame thread only.
#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

class LevelText : public engine::Component {
public:
    // levelIndex: the number shown (index + 1).
    void SetLevelIndex(int levelIndex);
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_levelText", _levelText); }

private:
    engine::Handle<engine::Text> _levelText;
};
