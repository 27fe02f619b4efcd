#pragma once
// Registers the components of the persistence library that designers place in scenes
// (SerializationEventsCaller, SerializationCenter, GameStateCheckpointLoader) with the engine's
// ComponentRegistry. Call once at start-up, before the first scene loads; calling again is harmless.
namespace TazuLabs::Serialization {
void RegisterSerializationComponents();
}
