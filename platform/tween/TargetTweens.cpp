/*
 * Each builder turns one property of a component into a getter and a setter and hands them to the
 * tween manager of that component's scene, which reads the start value once and then writes
 * through the setter on every update. The lambdas hold a raw pointer to the component, so each
 * builder ends by setting that same pointer as the target; the tween then stops once the component
 * is gone, before the pointer could be used again. The returned handle can be chained further, for
 * example with an ease or a delay.
 */
#include "platform/tween/TargetTweens.h"

#include "platform/animation/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

namespace engine {

namespace {
// The scene must already have its TweenManager service, because Of asserts that it exists.
TweenManager& TweensFor(Component& c) {
    return TweenManager::Of(c.scene());
}
} // namespace

// The start position is read when the tween starts, not here, so a body that moves during a delay
// begins from its new place.
Tween TweenMove(Rigidbody& body, const Vector3& worldEnd, float duration) {
    Rigidbody* b = &body;
    return TweensFor(body)
        .To([b] { return b->Position(); }, [b](const Vector3& p) { b->MovePosition(p); }, worldEnd, duration)
        .SetTarget(b);
}

Tween TweenColor(Renderer& renderer, const Color& end, float duration) {
    // The material is looked up again on every read and write, so no reference to it is held
    // between updates.
    Renderer* r = &renderer;
    return TweensFor(renderer)
        .To([r] { return r->GetMaterial().GetColor(); },
            [r](const Color& c) { r->GetMaterial().SetColor(c); }, end, duration)
        .SetTarget(r);
}

Tween TweenColor(Renderer& renderer, std::string property, const Color& end, float duration) {
    Renderer* r = &renderer;
    // Both lambdas keep their own copy of the property name, since they run long after this
    // parameter is gone.
    return TweensFor(renderer)
        .To([r, property] { return r->GetMaterial().GetColor(property); },
            [r, property](const Color& c) { r->GetMaterial().SetColor(property, c); }, end, duration)
        .SetTarget(r);
}

Tween TweenFade(Renderer& renderer, float alpha, float duration) {
    Renderer* r = &renderer;
    return TweensFor(renderer)
        .To([r] { return r->GetMaterial().GetColor().a; },
            [r](float a) {
                // The current colour is re-read on each write so that only alpha changes: with (1,
                // 0.5, 0, 1) and a = 0.25 it writes (1, 0.5, 0, 0.25). TweenColor on the main
                // colour writes alpha too, so the two compete when run together.
                Color c = r->GetMaterial().GetColor();
                c.a = a;
                r->GetMaterial().SetColor(c);
            },
            alpha, duration)
        .SetTarget(r);
}

Tween TweenFloat(Renderer& renderer, std::string property, float end, float duration) {
    Renderer* r = &renderer;
    return TweensFor(renderer)
        .To([r, property] { return r->GetMaterial().GetFloat(property); },
            [r, property](float v) { r->GetMaterial().SetFloat(property, v); }, end, duration)
        .SetTarget(r);
}

Tween TweenColor(SpriteRenderer& sprite, const Color& end, float duration) {
    SpriteRenderer* s = &sprite;
    return TweensFor(sprite)
        .To([s] { return s->GetColor(); }, [s](const Color& c) { s->SetColor(c); }, end, duration)
        .SetTarget(s);
}

Tween TweenFade(SpriteRenderer& sprite, float alpha, float duration) {
    SpriteRenderer* s = &sprite;
    return TweensFor(sprite)
        .To([s] { return s->GetColor().a; },
            [s](float a) {
                // Starts from the sprite's present colour, which keeps red, green and blue as
                // other code last set them.
                Color c = s->GetColor();
                c.a = a;
                s->SetColor(c);
            },
            alpha, duration)
        .SetTarget(s);
}

Tween TweenColor(Graphic& graphic, const Color& end, float duration) {
    Graphic* g = &graphic;
    return TweensFor(graphic)
        .To([g] { return g->GetColor(); }, [g](const Color& c) { g->SetColor(c); }, end, duration)
        .SetTarget(g);
}

Tween TweenFade(Graphic& graphic, float alpha, float duration) {
    Graphic* g = &graphic;
    return TweensFor(graphic)
        .To([g] { return g->Alpha(); }, [g](float a) { g->SetAlpha(a); }, alpha, duration)
        .SetTarget(g);
}

Tween TweenFillAmount(Image& image, float end, float duration) {
    Image* i = &image;
    return TweensFor(image)
        .To([i] { return i->FillAmount(); }, [i](float v) { i->SetFillAmount(v); }, end, duration)
        .SetTarget(i);
}

Tween TweenValue(Slider& slider, float end, float duration) {
    Slider* s = &slider;
    return TweensFor(slider)
        .To([s] { return s->Value(); }, [s](float v) { s->SetValue(v); }, end, duration)
        .SetTarget(s);
}

Tween TweenText(Text& text, std::string end, float duration, bool richText, ScrambleMode scramble,
                std::string scrambleChars) {
    Text* t = &text;
    // The options own the scramble characters and move into the tween, so the caller's string need
    // not outlive this call. The characters matter only with ScrambleMode::Custom.
    detail::TextOptions options{richText, scramble, std::move(scrambleChars)};
    return TweensFor(text)
        .ToText([t] { return t->GetText(); }, [t](const std::string& s) { t->SetText(s); }, std::move(end),
                duration, std::move(options))
        .SetTarget(t);
}

Tween TweenAnchorPos(RectTransform& rect, const Vector2& end, float duration) {
    RectTransform* r = &rect;
    return TweensFor(rect)
        .To([r] { return r->AnchoredPosition(); }, [r](const Vector2& p) { r->SetAnchoredPosition(p); }, end,
            duration)
        .SetTarget(r);
}

Tween TweenAnchorPosX(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    return TweensFor(rect)
        .To([r] { return r->AnchoredPosition().x; },
            [r](float x) {
                // Re-reading y on each write lets a TweenAnchorPosY run on the same rect at once.
                // From (10, 40), a value of 20 writes (20, 40).
                r->SetAnchoredPosition({x, r->AnchoredPosition().y});
            },
            end, duration)
        .SetTarget(r);
}

Tween TweenAnchorPosY(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    return TweensFor(rect)
        .To([r] { return r->AnchoredPosition().y; },
            [r](float y) {
                // The mirror case: x is taken fresh, so only y is driven from here.
                r->SetAnchoredPosition({r->AnchoredPosition().x, y});
            },
            end, duration)
        .SetTarget(r);
}

Tween TweenLayerWeight(Animator& animator, int layerIndex, float end, float duration) {
    // The layer index is copied into both lambdas, so the start weight and all later writes
    // concern the same layer.
    Animator* a = &animator;
    return TweensFor(animator)
        .To([a, layerIndex] { return a->GetLayerWeight(layerIndex); },
            [a, layerIndex](float w) { a->SetLayerWeight(layerIndex, w); }, end, duration)
        .SetTarget(a);
}

} // namespace engine
