#pragma once
// SerializationEventsCaller: placed on the scene object of saved components. When the object is
// created it calls SerializationAwake() on every component of the object that implements
// ISerializableComponent, in the object's component order; on its first frame it calls
// SerializationStart() on the same components. A call that throws stops the walk (the remaining
// components get no call) and is logged as an error naming the object. Frame thread only.
#include <string_view>

#include "platform/scene/Component.h"

namespace TazuLabs::Serialization {

class SerializationEventsCaller : public engine::Component {
public:
    void Awake() override;
    void Start() override;

    // Calls the ISerializableComponent operation named eventName ("SerializationAwake" or
    // "SerializationStart") on the object's saved components; any other name does nothing.
    // Exceptions of the calls propagate.
    void CallEvent(std::string_view eventName);

private:
    void CallEventLogged(std::string_view eventName);
};

} // namespace TazuLabs::Serialization
