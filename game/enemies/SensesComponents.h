#pragma once
// Registers the enemy's senses, legs and mind with the component registry: patrol paths, vision and
// its drawn cone, chasing and navigation, attention, the coordinator and the scene's enemy list.
// Called once by RegisterGameComponents (idempotent).
void RegisterEnemySensesComponents();
