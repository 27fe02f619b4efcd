#pragma once
// Registers every game component type by name for scenes and prefabs (call once at start-up).
void RegisterGameComponents();
// Registers every component type of the engine, the library and the game (idempotent). The game
// executable and the game's tests call this before loading a scene.
void RegisterAllComponentTypes();
