/*
 * Holds the player through a handle and looks it up again on each request, storing no raw pointer.
 */
#include "game/flow/MainPlayerProvider.h"

#include "game/player/Player.h"

Player* MainPlayerProvider::GetPlayer() const {
    return _player.Get();
}

void MainPlayerProvider::SetPlayer(Player* player) {
    _player = engine::Handle<Player>(player);
}

void MainPlayerProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_player", _player);
}
