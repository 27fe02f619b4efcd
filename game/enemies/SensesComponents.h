#pragma once
// Registers the enemy's senses and legs with the component registry: patrol paths, vision and its
// drawn cone, chasing and navigation. Called once by RegisterGameComponents (idempotent).
void RegisterEnemySensesComponents();
