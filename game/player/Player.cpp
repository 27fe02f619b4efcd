#include "game/player/Player.h"

#include "game/flow/GroupResetter.h"

void Player::VisitFields(engine::FieldVisitor& v) { v.Field("_groupResetter", _groupResetter); }
