/*
 * Turns the game session controller's level events into analytics. The dispatcher builds a
 * parameter bag for a start, a win or a loss and hands it to the listeners, while two other
 * components keep saved play time and saved outcome counts from the same events. All three
 * subscribe in Awake and unsubscribe when destroyed. For a finished level the dispatcher reads the
 * time provider, and it gets the right duration whichever of the two hears the event first,
 * because the provider clears that value on the next start and not on the finish.
 */
#include "library/analytics/LevelAnalytics.h"

#include "library/analytics/AnalyticsNames.h"
#include "library/utilities/NumberUtils.h"

namespace TazuLabs::Analytics {

// Returns void so that an Awake can report and leave in a single return statement.
void ReportMissingReference(const engine::Component& component, const char* field) {
    engine::Log::Error(std::string(component.TypeName()) + " on '" + component.name() + "': the reference " +
                       field + " is not set; it reports nothing");
}

// ---- CommonAnalyticsParamHelper ----

void CommonAnalyticsParamHelper::Awake() {
    // The provider is looked up once. If there is none at this point, the bags this helper fills
    // carry 0 as the total.
    _inGameTimeProvider = engine::Handle(InGameTimeProvider::Instance());
}

void CommonAnalyticsParamHelper::AddCohort(AnalyticsParameters& parameters) const {
    parameters.SetInt(AnalyticsEventParamKeys::CohortKey, 0); // no cohorts in this game
}

void CommonAnalyticsParamHelper::AddCommonParams(AnalyticsParameters& parameters) const {
    AddCohort(parameters);
    parameters.SetInt(AnalyticsEventParamKeys::CurrentMoneyKey, 0); // no currency in this game
    // Resolved on each call, so a provider destroyed in the meantime gives 0 and the key is still
    // present.
    const InGameTimeProvider* time = _inGameTimeProvider.Get();
    parameters.SetInt(AnalyticsEventParamKeys::TotalInGameTimeKey, time ? time->TotalInGameTime() : 0);
}

// ---- InLevelTimeProvider ----

void InLevelTimeProvider::Awake() {
    Singleton<InLevelTimeProvider>::Awake();
    // Found by searching the scene, not through a designer reference as in the other two
    // components, which is why VisitFields does not list it.
    _gameManager = InterfaceRef<IGameLevelEvents>(scene().FindObjectOfType<IGameLevelEvents>());
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Subscribe(this, &InLevelTimeProvider::OnLevelStarted);
        // A loss and a win share one handler, since the clock stops the same way for both.
        game->GetLevelFailEvent().Subscribe(this, &InLevelTimeProvider::OnLevelFinish);
        game->GetLevelCompletedEvent().Subscribe(this, &InLevelTimeProvider::OnLevelFinish);
    } else {
        engine::Log::Error("InLevelTimeProvider on '" + name() +
                           "' found no game session controller; it measures nothing");
    }
}

void InLevelTimeProvider::OnDestroySpecific() {
    // The controller may be destroyed first; the reference then reads as absent and there is
    // nothing left to unsubscribe from.
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Unsubscribe(this, &InLevelTimeProvider::OnLevelStarted);
        game->GetLevelFailEvent().Unsubscribe(this, &InLevelTimeProvider::OnLevelFinish);
        game->GetLevelCompletedEvent().Unsubscribe(this, &InLevelTimeProvider::OnLevelFinish);
    }
}

// Clears only the current level's time; the run and overall totals keep what earlier attempts
// added. The restart event is not heard here, so a replay counts from zero only once a start event
// arrives.
void InLevelTimeProvider::OnLevelStarted(int) {
    _isLevelStarted = true;
    _currentLevelDuration = 0;
}

// Stops the clock but leaves _currentLevelDuration as it is, because the dispatcher may read it
// after this handler has run.
void InLevelTimeProvider::OnLevelFinish(int) {
    _isLevelStarted = false;
    Save(true);
}

void InLevelTimeProvider::Update() {
    if (!_isLevelStarted) return;
    // The clamp keeps a long stall from counting as play: a frame of 0.25 s adds 0.1 s to all
    // three figures, so they stay in step with each other.
    const float step = Tools::TimeUtils::ClampedUnscaledDeltaTime(0.1f);
    _totalInLevelTime += step;
    _sessionPlaytime += step;
    _currentLevelDuration += step;
}

void InLevelTimeProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_serializationSettings", _serializationSettings);
}

void InLevelTimeProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    // Only the overall total is saved; the run and level times start from zero in each run.
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalInLevelTime);
}

// ---- LevelWinInfoProvider ----

void LevelWinInfoProvider::Awake() {
    IGameLevelEvents* game = _gameManager.Get();
    if (!game) return ReportMissingReference(*this, "_gameManager");
    game->GetLevelStartEvent().Subscribe(this, &LevelWinInfoProvider::OnLevelStarted);
    game->GetLevelCompletedEvent().Subscribe(this, &LevelWinInfoProvider::OnLevelWon);
    game->GetLevelFailEvent().Subscribe(this, &LevelWinInfoProvider::OnLevelFailed);
    // Restarts have a counter of their own. If the game raises both a restart and a start for one
    // replay, both counters go up.
    game->GetLevelRestartEvent().Subscribe(this, &LevelWinInfoProvider::OnLevelRestarted);
}

void LevelWinInfoProvider::OnDestroy() {
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Unsubscribe(this, &LevelWinInfoProvider::OnLevelStarted);
        game->GetLevelCompletedEvent().Unsubscribe(this, &LevelWinInfoProvider::OnLevelWon);
        game->GetLevelFailEvent().Unsubscribe(this, &LevelWinInfoProvider::OnLevelFailed);
        game->GetLevelRestartEvent().Unsubscribe(this, &LevelWinInfoProvider::OnLevelRestarted);
    }
}

// Takes the counter by reference so that the four handlers share one path, and saves after every
// step instead of gathering changes.
void LevelWinInfoProvider::Count(int& counter) {
    ++counter;
    Save(true);
}
void LevelWinInfoProvider::OnLevelStarted(int) {
    Count(_levelStartCount);
}
void LevelWinInfoProvider::OnLevelWon(int) {
    Count(_levelWinCount);
}
void LevelWinInfoProvider::OnLevelFailed(int) {
    Count(_levelLoseCount);
}
void LevelWinInfoProvider::OnLevelRestarted(int) {
    Count(_levelRestartCount);
}

void LevelWinInfoProvider::VisitFields(engine::FieldVisitor& v) {
    _gameManager.Visit(v, "_gameManager");
    v.Field("_serializationSettings", _serializationSettings);
}

// A counter is saved only if it is listed here, so a new one needs its own line.
void LevelWinInfoProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _levelStartCount);
    TAZULABS_PLAYER_PREFS_VALUE(v, _levelWinCount);
    TAZULABS_PLAYER_PREFS_VALUE(v, _levelLoseCount);
    TAZULABS_PLAYER_PREFS_VALUE(v, _levelRestartCount);
}

// ---- LevelAnalyticsDispatcher ----

void LevelAnalyticsDispatcher::Awake() {
    AbstractAnalyticsDispatcher::Awake();
    _inLevelTimeProvider = engine::Handle(InLevelTimeProvider::Instance());
    // A missing helper is reported but does not stop the set-up: events still go out, without the
    // shared parameters. A missing controller does end it, as there is nothing to subscribe to.
    if (!_commonAnalyticsParamHelper) ReportMissingReference(*this, "_commonAnalyticsParamHelper");
    IGameLevelEvents* game = _gameManager.Get();
    if (!game) return ReportMissingReference(*this, "_gameManager");
    game->GetLevelStartEvent().Subscribe(this, &LevelAnalyticsDispatcher::OnLevelStart);
    game->GetLevelFailEvent().Subscribe(this, &LevelAnalyticsDispatcher::OnLevelFailed);
    game->GetLevelCompletedEvent().Subscribe(this, &LevelAnalyticsDispatcher::OnLevelComplete);
}

void LevelAnalyticsDispatcher::OnDestroy() {
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Unsubscribe(this, &LevelAnalyticsDispatcher::OnLevelStart);
        game->GetLevelFailEvent().Unsubscribe(this, &LevelAnalyticsDispatcher::OnLevelFailed);
        game->GetLevelCompletedEvent().Unsubscribe(this, &LevelAnalyticsDispatcher::OnLevelComplete);
    }
}

// Makes a new bag for every event, because listeners receive it through a shared pointer and a
// reused bag could change an event that one of them still holds.
std::shared_ptr<AnalyticsParameters> LevelAnalyticsDispatcher::CommonBag() const {
    auto bag = std::make_shared<AnalyticsParameters>();
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCommonParams(*bag);
    return bag;
}

std::shared_ptr<AnalyticsParameters> LevelAnalyticsDispatcher::FinishedLevelBag(int levelIndex) const {
    auto bag = CommonBag();
    const InLevelTimeProvider* time = _inLevelTimeProvider.Get();
    bag->SetInt(AnalyticsEventParamKeys::DurationKey, time ? time->CurrentLevelDuration() : 0);
    AddCurrentLevel(levelIndex, *bag);
    return bag;
}

void LevelAnalyticsDispatcher::AddCurrentLevel(int levelIndex, AnalyticsParameters& parameters) const {
    // Index 0, the first level, is reported as 1.
    parameters.SetInt(AnalyticsEventParamKeys::CurrentLevelKey, levelIndex + 1);
}

// Carries no duration: at this moment it would be either zero or the previous level's, depending
// on which subscriber heard the start first.
void LevelAnalyticsDispatcher::OnLevelStart(int levelIndex) {
    auto bag = CommonBag();
    AddCurrentLevel(levelIndex, *bag);
    const AnalyticsEventData data(AnalyticsEventNames::LevelStartKey, bag);
    // The lambda borrows levelIndex and data from this call, so it must not be kept beyond it.
    ForEachListener(data.name, [&](ILevelAnalyticsListener& l) { l.OnLevelStart(levelIndex, data); });
}

void LevelAnalyticsDispatcher::OnLevelComplete(int levelIndex) {
    const AnalyticsEventData data(AnalyticsEventNames::LevelCompleteKey, FinishedLevelBag(levelIndex));
    ForEachListener(data.name, [&](ILevelAnalyticsListener& l) { l.OnLevelComplete(levelIndex, data); });
}

void LevelAnalyticsDispatcher::OnLevelFailed(int levelIndex) {
    const AnalyticsEventData data(AnalyticsEventNames::LevelFailedKey, FinishedLevelBag(levelIndex));
    ForEachListener(data.name, [&](ILevelAnalyticsListener& l) { l.OnLevelFailed(levelIndex, data); });
}

void LevelAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    v.Field("_commonAnalyticsParamHelper", _commonAnalyticsParamHelper);
    _gameManager.Visit(v, "_gameManager");
}

} // namespace TazuLabs::Analytics
