#pragma once
// Helpers on the renderer's particle effects and materials. Header-only: code that calls them links
// platform::render. Frame thread only.
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace ParticleExtension {
// Unparents the effect (it stays where it is in the world), starts it and destroys its object after
// destroyDuration seconds of game time (the kill effect uses 5).
inline void PlayDetached(engine::ParticleSystem& particle, float destroyDuration) {
    particle.transform().SetParent(nullptr, true);
    particle.Play();
    particle.scene().Destroy(&particle.gameObject(), destroyDuration);
}
} // namespace ParticleExtension

namespace MaterialExtension {
// The colour with its alpha replaced.
inline engine::Color SetAlpha(engine::Color colour, float alpha) {
    colour.a = alpha;
    return colour;
}
// Replaces the alpha of the material's main colour.
inline void SetAlpha(engine::Material& material, float alpha) {
    material.SetColor(SetAlpha(material.GetColor(), alpha));
}
} // namespace MaterialExtension
