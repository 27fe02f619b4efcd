#pragma once
// ViewManager: gives each run a ground colour picked at random from a designer list, and puts the
// ground material's colour back when it goes away. Frame thread only.
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

struct LevelColors {
    engine::Color Ground{1, 1, 1, 1};
    void VisitFields(engine::FieldVisitor& v) { v.Field("Ground", Ground); }
};

class ViewManager : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

    engine::Material* Ground() const { return _ground.Get(); }
    void SetGround(std::shared_ptr<engine::Material> ground) { _ground.asset = std::move(ground); }
    void SetColors(std::vector<LevelColors> colors) { _colors = std::move(colors); }

private:
    engine::AssetRef<engine::Material> _ground;
    std::vector<LevelColors> _colors;
    engine::Color _initialColor{1, 1, 1, 1};
    bool _changed = false;
};
