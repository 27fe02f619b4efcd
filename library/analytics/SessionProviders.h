#pragma once
// Session start and end, and play time.
//
// ApplicationSessionEventProvider turns the app's pause, focus and quit notifications into session
// starts and ends. A start within 180 s of real time after the last end resumes that session
// (SessionStartEvent(true)); a later one begins a new session (false). Pause and focus both lead to
// the same start and end, so going to the background and back is one end and one start.
//
// InGameTimeProvider adds every frame's real time (at most 0.1 s a frame) to the play time of this run
// and of all runs, and saves the total at every session end. Frame thread only.
#include "library/serialization/SerializableComponentBase.h"
#include "library/services/Singleton.h"
#include "platform/core/Event.h"

namespace TazuLabs {

class ApplicationSessionEventProvider : public Singleton<ApplicationSessionEventProvider> {
public:
    static constexpr double ResumeWindowSeconds = 180; // a start sooner than this after an end resumes

    engine::Event<bool> SessionStartEvent; // wasPaused: true when the previous session resumes
    engine::Event<> SessionEndEvent;

    bool IsInSession() const { return _isInSession; }
    // True when a session has ended less than 180 s of real time ago.
    bool IsPaused() const;
    void OnSessionStart(bool wasPaused);
    void DispatchSessionStartEvent(bool wasPaused) { SessionStartEvent.Raise(wasPaused); }
    void OnSessionEnd();

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    float _closeTime = 0; // real-time clock at the last end; 0 until the first
    bool _isInSession = false;
};

namespace Analytics {

class InGameTimeProvider : public Singleton<InGameTimeProvider>,
                           public Serialization::SerializableComponentBase {
public:
    // Whole seconds (rounded toward zero) of play over all runs / since the program started.
    int TotalInGameTime() const { return static_cast<int>(_totalInGameTime); }
    int SessionInGameTime() const { return static_cast<int>(_sessionInGameTime); }

    void Awake() override;
    void Update() override;
    void OnSessionEndEvent();
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnDestroySpecific() override;
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    double _totalInGameTime = 0;
    double _sessionInGameTime = 0;
    engine::Handle<ApplicationSessionEventProvider> _sessionEventProvider;
};

} // namespace Analytics
} // namespace TazuLabs
