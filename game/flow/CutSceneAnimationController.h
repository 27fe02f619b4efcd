#pragma once
// CutSceneAnimationController: the first-launch camera flight. The camera rides the follow spline from
// its end (1) back to its start (0) while it looks at the point of the look-at spline closest to a
// spot a little ahead of it along +z (the look-ahead shrinks from the offset range's max to its min as
// the flight goes). Play() shows the end for `_initialDelay` seconds, then flies for `_duration`
// seconds with a sine ease in and out (scaled game time) and raises AnimationFinishedEvent. The
// flight's tween belongs to this component: destroying it stops the flight silently. Frame thread
// only; the flight advances in the frame's tween phase.
#include "library/utilities/FloatRange.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace engine {
class Spline;
}

class CutSceneAnimationController : public engine::Component {
public:
    engine::Event<> AnimationFinishedEvent; // the flight has ended (not raised when it is stopped)

    // Stops a running flight and starts again from the follow spline's end.
    void Play();
    // Puts the camera at parameter `value` of the follow spline (0 = start, 1 = end) and turns it to
    // the look-at point for that parameter. Skips what is not set (logged once).
    void SetFollowRange(float value);
    float FollowRange() const { return _followRange; }
    bool IsPlaying() const { return _followTween.IsActive(); }
    float Duration() const { return _duration; }
    float InitialDelay() const { return _initialDelay; }

    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Transform> _cameraTransform;
    engine::Handle<engine::Spline> _followSpline;
    engine::Handle<engine::Spline> _lookAtSpline;
    float _followRange = 0;
    FloatRange _offsetRange;    // look-ahead along +z in world units, from the start (min) to the end (max)
    float _duration = 5.0f;     // s
    float _initialDelay = 1.0f; // s
    engine::Tween _followTween;
    bool _reportedMissing = false;
};
