/*
 * Connects game, interface and enemy events to sound handlers and keeps the player's on/off
 * choice. Awake registers the sounds and restores the saved choice, and Start then subscribes to
 * the events and starts the music. Enemies come and go with levels, so WatchEnemies runs once in
 * Start and again after each level load, with _watched remembering which parts already have a
 * handler.
 */
#include "game/presentation/SoundManager.h"

#include <algorithm>

#include "game/enemies/Bullet.h"
#include "game/enemies/BulletHitHandler.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/Gun.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/presentation/SoundSynth.h"
#include "game/presentation/UIController.h"
#include "platform/audio/Audio.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

void SoundManager::RegisterSounds() {
    if (engine::Audio::Has("music")) return; // made once per process
    // Made when first heard: a run without sound (headless) never makes them.
    const auto made = [](const SoundSynth::Sound& sound) {
        // The sound is captured by copy, because the closure can run long after the loop's
        // reference has ended.
        return [sound] { return SoundSynth::Render(sound, engine::Audio::SampleRate); };
    };
    for (const SoundSynth::Sound& sound : SoundSynth::Effects())
        engine::Audio::Register(sound.name, made(sound));
    const SoundSynth::Sound music = SoundSynth::MusicLoop();
    engine::Audio::Register(music.name, made(music));
}

// Stores the choice as 1 or 0, the form Awake reads back, and mutes the audio to match.
void SoundManager::OnSoundStateChanged(bool isOn) {
    engine::PlayerPrefs::SetInt(IsSoundOn, isOn ? 1 : 0);
    engine::PlayerPrefs::SaveInBackground(); // the tap's frame does not wait for the disk
    engine::Audio::SetMuted(!isOn);
}

void SoundManager::Awake() {
    RegisterSounds();
    // With nothing saved the default 1 applies, so sound starts switched on; a stored value other
    // than 1 means off.
    const bool isOn = engine::PlayerPrefs::GetInt(IsSoundOn, 1) == 1;
    if (engine::Toggle* toggle = _soundBtn.Get()) {
        toggle->SetIsOnWithoutNotify(isOn); // before the handler: raises nothing
        toggle->OnValueChanged.Subscribe(this, &SoundManager::OnSoundBtnClicked);
    }
    for (const auto& toggle : _clickToggles)
        if (toggle) toggle->OnValueChanged.Subscribe(this, &SoundManager::OnToggle);
    // Sets icons and muting without going through the toggle, so a scene without a sound button
    // still gets the saved state.
    ApplySoundState(isOn);
}

void SoundManager::Start() {
    if (GameManager* game = GameManager::Instance()) {
        game->LevelCompletedEvent.Subscribe(this, &SoundManager::OnWin);
        game->LevelFailEvent.Subscribe(this, &SoundManager::OnLoss);
    }
    if (UIController* ui = UIController::Instance()) {
        ui->NextLevelBtnClickedEvent.Subscribe(this, &SoundManager::OnClick);
        ui->ReplayBtnClickedEvent.Subscribe(this, &SoundManager::OnClick);
    }
    if (LevelManager* levels = LevelManager::Instance())
        levels->LevelLoadedEvent.Subscribe(this, &SoundManager::WatchEnemies);
    // Covers enemies already in the scene, whose level load event may have passed before the
    // subscription above.
    WatchEnemies();
    engine::Audio::PlayMusic("music", _musicVolume);
}

void SoundManager::ApplySoundState(bool isOn) {
    if (engine::GameObject* on = _soundOn.Get()) on->SetActive(isOn);
    if (engine::GameObject* off = _soundOff.Get()) off->SetActive(!isOn);
    OnSoundStateChanged(isOn);
}

void SoundManager::OnSoundBtnClicked(bool isOn) {
    // Has to come before the click, which would otherwise be started while the audio is still
    // muted.
    ApplySoundState(isOn);
    Effect("click"); // heard only when switching on
}

void SoundManager::Effect(const char* name) const {
    engine::Audio::Play(name, _effectsVolume);
}

// Returns true only the first time a part is seen and records its id. Without this, a part that
// survives a level load would be subscribed again and its sound handler would run twice per event.
template <class T> bool SoundManager::FirstSight(T& part) {
    const engine::ObjectId id = static_cast<const engine::Object&>(part).Id();
    if (std::find(_watched.begin(), _watched.end(), id) != _watched.end()) return false;
    _watched.push_back(id);
    return true;
}

// Safe to repeat: stale ids are dropped first, and FirstSight then lets through only parts not yet
// subscribed. Each kind of part is searched for separately, since each raises its own events.
void SoundManager::WatchEnemies() {
    // Parts of enemies destroyed with their level are no longer watched.
    std::erase_if(_watched, [](engine::ObjectId id) { return !engine::detail::ResolveObject(id); });
    engine::Scene& s = scene();
    for (Catchable* c : s.FindObjectsOfType<Catchable>())
        if (FirstSight(*c)) {
            c->CaughtEvent.Subscribe(this, &SoundManager::OnGrab);
            c->ThrowEvent.Subscribe(this, &SoundManager::OnThrow);
        }
    for (Gun* g : s.FindObjectsOfType<Gun>())
        if (FirstSight(*g)) g->ShootEvent.Subscribe(this, &SoundManager::OnShot);
    for (EnemyKilledDetector* k : s.FindObjectsOfType<EnemyKilledDetector>())
        if (FirstSight(*k)) k->KilledEvent.Subscribe(this, &SoundManager::OnKill);
    for (BulletHitHandler* h : s.FindObjectsOfType<BulletHitHandler>())
        if (FirstSight(*h)) h->BulletHitEvent.Subscribe(this, &SoundManager::OnBulletHit);
}

// _watched is not listed here, as it holds ids of live objects and is rebuilt by WatchEnemies.
void SoundManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_soundBtn", _soundBtn);
    v.Field("_soundOn", _soundOn);
    v.Field("_soundOff", _soundOff);
    v.Field("_clickToggles", _clickToggles);
    v.Field("_effectsVolume", _effectsVolume);
    v.Field("_musicVolume", _musicVolume);
}
