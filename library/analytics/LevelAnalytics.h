#pragma once
// Level analytics: the level events for the listeners, time spent in levels, and level outcome counts.
// All three react only to the game session controller's level events (IGameLevelEvents) and to frames.
// Frame thread only.
#include "library/analytics/AbstractAnalyticsDispatcher.h"
#include "library/analytics/AnalyticsListeners.h"
#include "library/analytics/CommonAnalyticsParamHelper.h"
#include "library/analytics/GameEventSources.h"
#include "library/analytics/InterfaceRef.h"
#include "library/serialization/SerializableComponentBase.h"
#include "library/services/Singleton.h"

namespace TazuLabs::Analytics {

// Time spent inside levels: the level in play (kept after it ends, until the next start), this run,
// and all runs (saved, at every level end). Real time, at most 0.1 s a frame.
class InLevelTimeProvider : public Singleton<InLevelTimeProvider>,
                            public Serialization::SerializableComponentBase {
public:
    // Whole seconds, rounded toward zero.
    int TotalInLevelTime() const { return static_cast<int>(_totalInLevelTime); }
    int SessionPlaytime() const { return static_cast<int>(_sessionPlaytime); }
    int CurrentLevelDuration() const { return static_cast<int>(_currentLevelDuration); }
    bool IsLevelStarted() const { return _isLevelStarted; }

    void Awake() override;
    void OnLevelFinish(int levelIndex);
    void OnLevelStarted(int levelIndex);
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnDestroySpecific() override;
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    float _totalInLevelTime = 0;
    float _sessionPlaytime = 0;
    float _currentLevelDuration = 0;
    InterfaceRef<IGameLevelEvents> _gameManager;
    bool _isLevelStarted = false;
};

// Saved counts of level starts, wins, losses and replays.
class LevelWinInfoProvider : public engine::Component, public Serialization::SerializableComponentBase {
public:
    int LevelStartCount() const { return _levelStartCount; }
    int LevelWinCount() const { return _levelWinCount; }
    int LevelLoseCount() const { return _levelLoseCount; }
    int LevelRestartCount() const { return _levelRestartCount; }

    void Awake() override;
    void OnLevelStarted(int levelIndex);
    void OnLevelWon(int levelIndex);
    void OnLevelFailed(int levelIndex);
    void OnLevelRestarted(int levelIndex);
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    void Count(int& counter);
    InterfaceRef<IGameLevelEvents> _gameManager;
    int _levelStartCount = 0;
    int _levelWinCount = 0;
    int _levelLoseCount = 0;
    int _levelRestartCount = 0;
};

// Sends "Level_Start", "Level_Compete" and "Level_Fail" to every ILevelAnalyticsListener. The int
// bag holds, in this order: "Cohort", "CurrentMoney", "TotalInGameTime", ("Duration"), "CurrentLevel"
// (index + 1); the listener gets the 0-based index as its first argument.
class LevelAnalyticsDispatcher : public AbstractAnalyticsDispatcher<ILevelAnalyticsListener> {
public:
    void Awake() override;
    void OnLevelStart(int levelIndex);
    void OnLevelComplete(int levelIndex);
    void OnLevelFailed(int levelIndex);
    void AddCurrentLevel(int levelIndex, AnalyticsParameters& parameters) const;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    std::shared_ptr<AnalyticsParameters> CommonBag() const;
    std::shared_ptr<AnalyticsParameters> FinishedLevelBag(int levelIndex) const;
    engine::Handle<CommonAnalyticsParamHelper> _commonAnalyticsParamHelper;
    InterfaceRef<IGameLevelEvents> _gameManager;
    engine::Handle<InLevelTimeProvider> _inLevelTimeProvider;
};

// Logs, once per component and field, that a designer reference is missing; the caller stays inert.
void ReportMissingReference(const engine::Component& component, const char* field);

} // namespace TazuLabs::Analytics
