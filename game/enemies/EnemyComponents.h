#pragma once
// Registers the enemy body's components (catching, shooting, stun and kills) with the component
// registry under their class names. Called once by RegisterGameComponents.
void RegisterEnemyComponents();
// The layer pairs combat needs apart (bullets among themselves and against the catch zone).
void ApplyCombatCollisionRules();
