#pragma once
// FixedJoint: welds the rigid body on its object to ConnectedBody() (or to the world when that is
// null), keeping their relative placement as it is when the joint is built (at the next step after it
// is enabled or changed). See Joint for the shared contract. Frame thread only.
#include "platform/physics/Joint.h"

namespace engine {

class FixedJoint final : public Joint {};

} // namespace engine
