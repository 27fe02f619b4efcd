#pragma once
// CutSceneController: plays the camera flight once, on the first launch. Its one saved field,
// `_isShown`, is loaded when its object is created (a SerializationEventsCaller on the same object),
// so on its first frame it knows whether the flight was shown; if not, Play() switches the camera
// follower off and hides the designer-chosen objects for the flight, and the flight's end switches
// them back on and saves "True" at once. A quit during the flight saves nothing, so the flight plays
// again at the next launch. Its first frame runs after the session controller's, so the objects it
// hides stay hidden whatever that first frame shows. Play() runs in the Start phase; the flight's
// end (switching back, saving) in the tween phase. Frame thread only.
#include <vector>

#include "library/serialization/SerializableComponentBase.h"
#include "platform/scene/Component.h"

namespace engine {
class Scene;
}
class CutSceneAnimationController;
class SimpleCameraFollower;

class CutSceneController : public engine::Component,
                           public TazuLabs::Serialization::SerializableComponentBase {
public:
    static constexpr int Order = 10; // Start after the session controller's (order 0)

    // Switches the follower and the hidden objects off and starts the flight.
    void Play();
    bool IsShown() const { return _isShown; }
    // From Play() until the flight has ended (false once the flight's component is gone: it never ends).
    bool IsPlaying() const;
    // Call before the first frame: the flight does not play in this run and the saved flag is left as
    // it is (harnesses that drive play from the first frames, on fresh data folders).
    void SkipThisRun() { _skipThisRun = true; }

    int ExecutionOrder() const override { return Order; }
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void VisitPlayerPrefsValues(TazuLabs::Serialization::PlayerPrefsValueVisitor& v) override;

private:
    void OnAnimationFinished();
    void SwitchFlightMode(bool flying);

    engine::Handle<CutSceneAnimationController> _cutSceneAnimationController;
    engine::Handle<SimpleCameraFollower> _cameraFollower;
    std::vector<engine::Handle<engine::Transform>> _transformsToDisable;
    bool _isShown = false;
    bool _isPlaying = false;
    bool _skipThisRun = false;
};

// SkipThisRun() on every cut-scene controller of a loaded scene (deactivated ones included).
void SkipCutScenesThisRun(const engine::Scene& scene);
