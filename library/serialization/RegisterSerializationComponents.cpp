/*
 * Makes three persistence components known to the engine's registry by name, each passing through
 * RegisterOnce.
 */
#include "library/serialization/RegisterSerializationComponents.h"

#include "library/serialization/GameStateCheckpointLoader.h"
#include "library/serialization/SerializationCenter.h"
#include "library/serialization/SerializationEventsCaller.h"
#include "platform/scene/ComponentRegistry.h"

namespace TazuLabs::Serialization {

namespace {
template <class T> void RegisterOnce(const char* name) {
    // The test goes by name, not by type: a name already taken keeps its existing registration,
    // which is what makes repeated calls harmless.
    if (!engine::ComponentRegistry::Find(name)) engine::ComponentRegistry::Register<T>(name);
}
} // namespace

void RegisterSerializationComponents() {
    RegisterOnce<SerializationEventsCaller>("SerializationEventsCaller");
    RegisterOnce<SerializationCenter>("SerializationCenter");
    RegisterOnce<GameStateCheckpoint::GameStateCheckpointLoader>("GameStateCheckpointLoader");
}

} // namespace TazuLabs::Serialization
