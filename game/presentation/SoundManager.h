#pragma once
// SoundManager: the game's sounds. At creation it synthesises the effects and the music loop (once
// per process) and applies the saved sound switch, "IsSoundOn" (1 on, the default, or 0 off), kept
// beside "IsVibrationOn" and flipped by its toggle. It asks for an effect at each happening: a grab,
// a throw, a shot, a bullet hit, a kill, a win, a loss and a click of the screens' controls; the
// music loops quietly from the first frame. Enemies are watched as they come with each level load.
// Headless runs open no audio output, so they are silent (the requests are still recorded). Runs in
// Awake and Start, then through events. Frame thread only.
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

class Bullet;

class SoundManager : public engine::Component {
public:
    static constexpr const char* IsSoundOn = "IsSoundOn";

    // Subscribes to the sounding events of every enemy part in the scene not watched yet.
    void WatchEnemies();
    // Saves the switch and mutes or unmutes every sound.
    static void OnSoundStateChanged(bool isOn);

    void Awake() override;
    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    static void RegisterSounds();
    void ApplySoundState(bool isOn);
    void OnSoundBtnClicked(bool isOn);
    void Effect(const char* name) const;
    void OnGrab() const { Effect("grab"); }
    void OnThrow() const { Effect("throw"); }
    void OnShot() const { Effect("shot"); }
    void OnKill() const { Effect("kill"); }
    void OnWin(int) const { Effect("win"); }
    void OnLoss(int) const { Effect("loss"); }
    void OnClick() const { Effect("click"); }
    void OnToggle(bool) const { Effect("click"); }
    void OnBulletHit(Bullet&, const std::string&) const { Effect("hit"); }
    template <class T> bool FirstSight(T& part);

    engine::Handle<engine::Toggle> _soundBtn;
    engine::Handle<engine::GameObject> _soundOn, _soundOff;    // the toggle's two icons
    std::vector<engine::Handle<engine::Toggle>> _clickToggles; // other toggles that click
    float _effectsVolume = 0.8f;                               // 0..1
    float _musicVolume = 0.25f;                                // 0..1
    std::vector<engine::ObjectId> _watched;                    // enemy parts subscribed to
};
