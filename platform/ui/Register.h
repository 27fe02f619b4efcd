#pragma once
// Registers the UI components with engine::ComponentRegistry under their class names (Canvas,
// CanvasGroup, RectTransform, Image, Text, Button, Toggle, Slider, EventSystem). Call once at
// start-up, before the first scene loads; repeat calls are harmless.
namespace engine {
void RegisterUiComponents();
}
