#pragma once
namespace engine {
// Registers the input module's designer-placed components (Joystick) by name.
void RegisterInputComponents();
} // namespace engine
