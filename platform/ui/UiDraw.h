#pragma once
// Drawing of the UI through Dear ImGui's draw lists (windowed runs only; headless runs never call
// these). Frame thread only; needs a current ImGui context (made by the window).
#include <string>

namespace engine {

class Scene;

// Path of the UI font, DejaVu Sans of fonts-dejavu-core, searched in the fonts folder of each
// $XDG_DATA_DIRS entry (default /usr/local/share:/usr/share). Empty, with `error` naming what was
// searched and the package to install, when it is absent.
std::string FindUiFontPath(std::string& error);
// Adds the UI fonts to the current ImGui context (before its first frame): a small one for tool
// windows (the default) and a large one for the game's UI. False with `error` set when absent.
bool LoadUiFonts(float toolSize, std::string& error);

// Records the scene's UI into the current ImGui frame, under any tool window: world texts, then
// world-space canvases, then screen canvases (by sorting order), then the on-screen joystick while
// it is dragged. Lays out the canvases first.
void DrawUi(const Scene& scene);

} // namespace engine
