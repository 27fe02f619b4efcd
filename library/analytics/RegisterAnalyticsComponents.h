#pragma once
// Registers the analytics components under their type names for the scene files.
namespace TazuLabs::Analytics {
void RegisterAnalyticsComponents();
}
