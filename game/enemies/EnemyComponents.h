#pragma once
// Registers the enemy body's components (catching, shooting, stun and kills) with the component
// registry under their class names. Called once by RegisterGameComponents.
void RegisterEnemyComponents();
