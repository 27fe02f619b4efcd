// Player-prefs benchmarks: the cost of one durable write (set + write to disk) and of encoding and
// decoding a 10-field saved record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "library/serialization/PlayerPrefsValue.h"
#include "library/serialization/Serializer.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace {

using namespace TazuLabs::Serialization;
using engine::PlayerPrefs;

// Times saving preferences to disk and, separately, turning a record into text and back.
// BenchFolder gives each durable-write benchmark a private store: it opens PlayerPrefs on a new
// temporary folder and, on leaving scope, closes it and deletes the folder. The write benchmarks
// then set values and call Save in the timed loop. The record benchmarks need no folder, since
// Encode and Decode work in memory, both driven by the single field list in TenFields::Visit.
class BenchFolder {
public:
    // The process id and a random number keep the folder name distinct, so parallel runs don't
    // share a store. The folder is created before Open is given its path.
    BenchFolder()
        : _path(std::filesystem::temp_directory_path() / ("sr-prefs-bench-" + std::to_string(getpid()) + "-" +
                                                          std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(_path);
        PlayerPrefs::Open(_path);
    }
    ~BenchFolder() {
        // The store is closed before its folder is deleted, so no files are removed from under an
        // open store.
        PlayerPrefs::Close();
        std::filesystem::remove_all(_path);
    }

private:
    std::filesystem::path _path;
};

// One integer set and a write to disk that returns once it is durable (synced WAL commit).
void BM_SetIntAndSave(benchmark::State& state) {
    BenchFolder folder;
    int i = 0;
    for (auto _ : state) {
        // The value differs on every pass, so each Save has a real change to write.
        PlayerPrefs::SetInt("CurrentLevel", ++i);
        if (!PlayerPrefs::Save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SetIntAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with a saved-record-sized text (~300 bytes) and with ten changed entries per write.
void BM_SetRecordAndSave(benchmark::State& state) {
    BenchFolder folder;
    const int entries = static_cast<int>(state.range(0));
    std::string record(300, 'r');
    int i = 0;
    for (auto _ : state) {
        ++i;
        // Keys run from record0 up to record9 and are reused on each pass, so the store doesn't
        // grow; the counter added to the 300 characters makes every text new.
        for (int e = 0; e < entries; ++e)
            PlayerPrefs::SetString("record" + std::to_string(e), record + std::to_string(i));
        if (!PlayerPrefs::Save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SetRecordAndSave)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten saved fields of the kinds the game saves.
struct TenFields {
    int _levelStartCount = 3, _levelWinCount = 2, _levelLoseCount = 1, _levelRestartCount = 0;
    float _totalInLevelTime = 75.5f;
    double _totalInGameTime = 1234.25;
    bool _isShown = true;
    std::optional<std::string> _lastRunDateStr = "03/07/2024 14:05:09";
    int _daysVisited = 2;
    float _totalIAPSpent = 2.99f;

    // One list serves both directions: a collecting visitor reads the fields and an applying one
    // writes them. A field left out here would be neither saved nor restored.
    void Visit(PlayerPrefsValueVisitor& v) {
        TAZULABS_PLAYER_PREFS_VALUE(v, _levelStartCount);
        TAZULABS_PLAYER_PREFS_VALUE(v, _levelWinCount);
        TAZULABS_PLAYER_PREFS_VALUE(v, _levelLoseCount);
        TAZULABS_PLAYER_PREFS_VALUE(v, _levelRestartCount);
        TAZULABS_PLAYER_PREFS_VALUE(v, _totalInLevelTime);
        TAZULABS_PLAYER_PREFS_VALUE(v, _totalInGameTime);
        TAZULABS_PLAYER_PREFS_VALUE(v, _isShown);
        TAZULABS_PLAYER_PREFS_VALUE(v, _lastRunDateStr);
        TAZULABS_PLAYER_PREFS_VALUE(v, _daysVisited);
        TAZULABS_PLAYER_PREFS_VALUE(v, _totalIAPSpent);
    }
};

// Takes a non-const reference because Visit is shared with Decode, which writes to the fields.
std::string Encode(TenFields& fields) {
    SerializableStates states;
    auto collect = PlayerPrefsValueVisitor::Collect(states);
    fields.Visit(collect);
    return Serializer::GetSerializableStringFromStatesDictionary(states);
}

void Decode(TenFields& fields, const std::string& record) {
    const SerializableStates states = Serializer::GetStateDictinaryFromSerializableString(record);
    auto apply = PlayerPrefsValueVisitor::Apply(states);
    fields.Visit(apply);
}

void BM_EncodeDecodeTenFieldRecord(benchmark::State& state) {
    TenFields fields;
    for (auto _ : state) {
        const std::string record = Encode(fields);
        // Decoding goes into the same object that was encoded, so the next pass encodes what this
        // one restored.
        Decode(fields, record);
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_EncodeDecodeTenFieldRecord);

void BM_EncodeTenFieldRecord(benchmark::State& state) {
    TenFields fields;
    for (auto _ : state)
        benchmark::DoNotOptimize(Encode(fields));
}
BENCHMARK(BM_EncodeTenFieldRecord);

void BM_DecodeTenFieldRecord(benchmark::State& state) {
    TenFields fields;
    // Encoded once outside the loop, so only decoding is timed.
    const std::string record = Encode(fields);
    for (auto _ : state) {
        Decode(fields, record);
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_DecodeTenFieldRecord);

} // namespace
