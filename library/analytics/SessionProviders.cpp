/*
 * Funnels the start, pause, focus and quit notifications into two guarded methods, so overlapping
 * notifications still give alternating start and end events. The in-session flag and the time of
 * the last end decide what is raised. Play time is counted separately each frame and is tied to
 * sessions only through the end event, which triggers the save.
 */
#include "library/analytics/SessionProviders.h"

#include "library/utilities/NumberUtils.h"
#include "platform/core/Time.h"

namespace TazuLabs {

bool ApplicationSessionEventProvider::IsPaused() const {
    // Until the first end the stored time is 0, and without this test a focus notification that
    // comes before Start would pass as a resume.
    if (_closeTime == 0) return false;
    return engine::Time::RealtimeSinceStartup() - _closeTime < ResumeWindowSeconds;
}

void ApplicationSessionEventProvider::OnSessionStart(bool wasPaused) {
    if (_isInSession) return;
    _isInSession = true;
    DispatchSessionStartEvent(wasPaused);
}

void ApplicationSessionEventProvider::OnSessionEnd() {
    if (!_isInSession) return;
    // Time and flag are set before the event goes out, so a listener that asks IsPaused or
    // IsInSession sees this end.
    _closeTime = static_cast<float>(engine::Time::RealtimeSinceStartup());
    _isInSession = false;
    SessionEndEvent.Raise();
}

void ApplicationSessionEventProvider::Start() {
    OnSessionStart(false);
}

void ApplicationSessionEventProvider::OnApplicationPause(bool paused) {
    if (paused)
        OnSessionEnd();
    else
        OnSessionStart(IsPaused());
}

void ApplicationSessionEventProvider::OnApplicationFocus(bool focused) {
    if (focused)
        OnSessionStart(IsPaused());
    else
        OnSessionEnd();
}

void ApplicationSessionEventProvider::OnApplicationQuit() {
    Singleton<ApplicationSessionEventProvider>::OnApplicationQuit();
    // A quit after a pause finds the session already ended and raises nothing more.
    OnSessionEnd();
}

namespace Analytics {

void InGameTimeProvider::Awake() {
    Singleton<InGameTimeProvider>::Awake();
    _sessionEventProvider = engine::Handle(ApplicationSessionEventProvider::Instance());
    if (auto* p = _sessionEventProvider.Get())
        p->SessionEndEvent.Subscribe(this, &InGameTimeProvider::OnSessionEndEvent);
}

void InGameTimeProvider::Update() {
    const double step = Tools::TimeUtils::ClampedUnscaledDeltaTime(0.1f);
    _totalInGameTime += step;
    _sessionInGameTime += step;
}

void InGameTimeProvider::OnSessionEndEvent() {
    Save(true);
}

void InGameTimeProvider::OnDestroySpecific() {
    if (auto* p = _sessionEventProvider.Get())
        p->SessionEndEvent.Unsubscribe(this, &InGameTimeProvider::OnSessionEndEvent);
}

void InGameTimeProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_serializationSettings", _serializationSettings);
}

void InGameTimeProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalInGameTime);
}

} // namespace Analytics
} // namespace TazuLabs
