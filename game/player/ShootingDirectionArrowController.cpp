/*
 * Ties the arrow sprite's visibility to the catch and throw events. Show and Hide share one tween
 * and each stops the running one before starting its own, so a quick grab after a throw does not
 * leave two fades working on the same alpha.
 */
#include "game/player/ShootingDirectionArrowController.h"

#include "game/player/CatchAndThrowController.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TargetTweens.h"

void ShootingDirectionArrowController::Awake() {
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Subscribe(this, &ShootingDirectionArrowController::Show);
        catcher->ThrownEvent.Subscribe(this, &ShootingDirectionArrowController::Hide);
    }
    Hide();
}

void ShootingDirectionArrowController::OnDestroy() {
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Unsubscribe(this, &ShootingDirectionArrowController::Show);
        catcher->ThrownEvent.Unsubscribe(this, &ShootingDirectionArrowController::Hide);
    }
    _tween.Kill();
}

void ShootingDirectionArrowController::Show() {
    engine::SpriteRenderer* sprite = _spriteRenderer.Get();
    if (!sprite) return;
    // A finished Hide leaves the sprite disabled, so it has to be enabled again before the fade
    // can be seen.
    sprite->SetEnabled(true);
    _tween.Kill();
    engine::Color c = sprite->GetColor();
    // Starts from fully transparent even when a fade-out was cut short halfway.
    c.a = 0;
    sprite->SetColor(c);
    _tween = engine::TweenFade(*sprite, 1, FadeSeconds);
}

void ShootingDirectionArrowController::Hide() {
    engine::SpriteRenderer* sprite = _spriteRenderer.Get();
    if (!sprite) return;
    _tween.Kill();
    // The callback holds a handle instead of the raw pointer, so it can check that the sprite
    // still exists when the fade ends.
    const engine::Handle<engine::SpriteRenderer> handle(sprite);
    _tween = engine::TweenFade(*sprite, 0, FadeSeconds).OnComplete([handle] {
        if (engine::SpriteRenderer* s = handle.Get()) s->SetEnabled(false);
    });
}

void ShootingDirectionArrowController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_spriteRenderer", _spriteRenderer);
    v.Field("_catchAndThrowController", _catchAndThrowController);
}
