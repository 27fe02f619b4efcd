#pragma once
// BloodImage: a designer data asset describing one blood-drop picture, drawn in code on first use:
// an irregular blob (a rim wobbling with `_lobes` waves), a few loose droplets around it and a
// darker, thicker middle. White with alpha, so the sprite's colour tints it. Several of them, from a
// heavy splash to a single drop, give the player's blood trail its images. Frame thread only.
#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/Fields.h"

class BloodImage {
public:
    // The picture (made once, then shared).
    const std::shared_ptr<engine::Texture>& Texture() const;

    // Designer fields: "_size" (pixels, 16-256), "_seed", "_lobes" (rim waves), "_wobble" (rim depth,
    // 0-0.4 of the radius), "_radius" (blob radius, 0.2-0.9 of the half size), "_droplets" (loose
    // drops, 0-16), "_dropletSize" (their radius, 0-0.3 of the half size).
    void VisitFields(engine::FieldVisitor& v);

private:
    std::shared_ptr<engine::Texture> Draw() const;

    int _size = 64;
    int _seed = 1;
    int _lobes = 5;
    float _wobble = 0.15f;
    float _radius = 0.6f;
    int _droplets = 4;
    float _dropletSize = 0.08f;
    mutable std::shared_ptr<engine::Texture> _texture;
};
