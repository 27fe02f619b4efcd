#pragma once
// WinAnimPlayer: the win effects (confetti sources) played when a level is completed. Frame thread.
#include <vector>

#include "platform/render/ParticleSystem.h"
#include "platform/scene/Component.h"

class WinAnimPlayer : public engine::Component {
public:
    // Plays / stops every source with its children (absent sources are skipped).
    void Play();
    void Stop();
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_threeSources", _threeSources); }

private:
    std::vector<engine::Handle<engine::ParticleSystem>> _threeSources{3};
};
