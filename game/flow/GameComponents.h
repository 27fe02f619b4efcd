#pragma once
// Registers every game component type by name for scenes and prefabs (call once at start-up).
void RegisterGameComponents();
