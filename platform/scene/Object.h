#pragma once
// Object identity and handles live in platform/core (events bind their owners through them); the
// scene's include path stays valid.
#include "platform/core/Object.h"
