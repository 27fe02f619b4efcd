/*
 * Maps the engine's two lifecycle callbacks to named calls on the ISerializableComponent
 * components of the same object. Awake and Start go through the logging wrapper, while a direct
 * CallEvent lets an exception reach its caller.
 */
#include "library/serialization/SerializationEventsCaller.h"

#include <exception>
#include <vector>

#include "library/serialization/ISerializableComponent.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::Serialization {

void SerializationEventsCaller::Awake() {
    CallEventLogged("SerializationAwake");
}
void SerializationEventsCaller::Start() {
    CallEventLogged("SerializationStart");
}

void SerializationEventsCaller::CallEvent(std::string_view eventName) {
    // Both operations share one signature, so a single member pointer holds the choice and the
    // loop needs no name test. An unknown name returns before components are collected.
    void (ISerializableComponent::*operation)() = nullptr;
    if (eventName == "SerializationAwake")
        operation = &ISerializableComponent::SerializationAwake;
    else if (eventName == "SerializationStart")
        operation = &ISerializableComponent::SerializationStart;
    else
        return;
    std::vector<ISerializableComponent*> targets;
    gameObject().GetComponents(targets);
    for (ISerializableComponent* target : targets)
        (target->*operation)();
}

// The engine's lifecycle callbacks must not throw: a damaged record is reported here.
void SerializationEventsCaller::CallEventLogged(std::string_view eventName) {
    try {
        CallEvent(eventName);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(eventName) + " on '" + gameObject().Name() + "' failed: " + e.what());
    }
}

} // namespace TazuLabs::Serialization
