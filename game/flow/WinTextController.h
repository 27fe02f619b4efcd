#pragma once
// WinTextController: a world-space word of praise for the win presentation (bound to it by designers;
// no game code calls it). Frame thread only.
#include <string>
#include <vector>

#include "platform/render/WorldText.h"
#include "platform/scene/Component.h"

class WinTextController : public engine::Component {
public:
    // A random entry of the list (uniform), shown and pulsed to 1.3 and back over 2 x 0.5 s.
    void ShowText();
    void HideText();

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::WorldText> _winText;
    int _orderInLayer = 0;
    std::vector<std::string> _winTexts;
};
