#pragma once
// GameStateCheckpointLoader: writes its checkpoint's entries into the player-prefs store when its
// scene object is created. Its creation step runs before every ordinary component's
// (ExecutionOrder -9000), so the entries are in the store before anyone reads it.
// Designer fields: "_checkpointSO" (path of a GameStateCheckpoint JSON asset). Frame thread only.
#include <memory>

#include "library/serialization/GameStateCheckpoint.h"
#include "platform/scene/Component.h"

namespace TazuLabs::GameStateCheckpoint {

class GameStateCheckpointLoader : public engine::Component {
public:
    static constexpr const char* CheckpointLoadedOnceKey = "TLCheckpointLoadedOnce";
    static constexpr int LoaderExecutionOrder = -9000;

    int ExecutionOrder() const override { return LoaderExecutionOrder; }
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_checkpointSO", _checkpointSO); }
    // Runs LoadFromCheckpoint; an error (a value that does not parse, no asset) is logged.
    void Awake() override;

    // Applies the checkpoint: nothing when it is inactive, or when it was applied on this device
    // before and alwaysLoadOnAwake is false; else every entry in order, then the loaded-once flag
    // (store integer 1 under "TLCheckpointLoadedOnce") and a write of the store to disk.
    // A value that does not parse throws FormatException / OverflowException: earlier entries are
    // written, later ones are not, and the flag is not set.
    void LoadFromCheckpoint();
    // Writes one entry (String as text, Int as integer, Float as float) and logs "<Key> : <Value>".
    void DeserializeSinglePref(const PlayerPrefItem& prefItem);

    // For code that builds the loader itself (tests, tools).
    void SetCheckpoint(std::shared_ptr<GameStateCheckpoint> checkpoint) {
        _checkpointSO.asset = std::move(checkpoint);
    }
    bool LoadedOnce() const { return _loadedOnce; }

private:
    engine::AssetRef<GameStateCheckpoint> _checkpointSO;
    bool _loadedOnce = false;
};

} // namespace TazuLabs::GameStateCheckpoint
