/*
 * Forwards play and stop to each particle source, looking up its handle every time so destroyed
 * ones are passed over.
 */
#include "game/flow/WinAnimPlayer.h"

#include "platform/scene/GameObject.h"

void WinAnimPlayer::Play() {
    for (const auto& source : _threeSources)
        if (engine::ParticleSystem* ps = source.Get()) ps->Play(true);
}

void WinAnimPlayer::Stop() {
    for (const auto& source : _threeSources)
        if (engine::ParticleSystem* ps = source.Get()) ps->Stop(true);
}
