/*
 * Puts the number, unchanged, after a fixed prefix in the label.
 */
#include "game/presentation/LevelText.h"

#include <string>

void LevelText::SetLevelIndex(int levelIndex) {
    if (engine::Text* text = _levelText.Get()) text->SetText("Lv. " + std::to_string(levelIndex));
}
