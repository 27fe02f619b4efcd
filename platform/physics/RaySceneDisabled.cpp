// The sight-ray scene of a build without Embree (SR_EMBREE=OFF): never available, so batched rays
// are answered by the Bullet queries.
#include "platform/physics/RayScene.h"

namespace engine::physics_detail {

struct RayScene::Impl {};

RayScene::RayScene() : _impl(std::make_unique<Impl>()) {}
RayScene::~RayScene() = default;
bool RayScene::Available() {
    return false;
}
void RayScene::Sync(const PhysicsWorld::Impl&) {}
void RayScene::Cast(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const {
    for (std::size_t i = 0; i < commands.size(); ++i)
        results[i] = RaycastHit{};
}
std::uint64_t RayScene::StaticBuilds() const {
    return 0;
}
std::uint64_t RayScene::MoverUpdates() const {
    return 0;
}

} // namespace engine::physics_detail
