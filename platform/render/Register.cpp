/*
 * Links each render component type to the name under which the component registry knows it.
 */
#include "platform/render/Register.h"

#include "platform/render/Camera.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rig.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/WorldText.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents() {
    // Each string matches its class name exactly. A new render component needs its header included
    // above and a line here; renaming a string changes the name it is registered under, even if
    // the class keeps its own.
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<MeshFilter>("MeshFilter");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<DecalProjector>("DecalProjector");
    ComponentRegistry::Register<TrailRenderer>("TrailRenderer");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<WorldText>("WorldText");
    ComponentRegistry::Register<PrimitiveRig>("PrimitiveRig");
}

} // namespace engine
