#pragma once
// The fuzz targets of the persistence library and of the asset loader. Each returns 0 and aborts on a broken
// property. Built as libFuzzer programs (FUZZ_ENTRY defined) and replayed over the committed corpora by the
// regular test suite.
#include <cstddef>
#include <cstdint>

namespace fuzz {
// Saved-record reader: reads the text; what reads must write back and read again identically.
int FuzzRecordReader(const std::uint8_t* data, std::size_t size);
// Value readers of every kind; texts written by the encoder must read back without error.
int FuzzValueReaders(const std::uint8_t* data, std::size_t size);
// Checkpoint asset reader: only CheckpointFormatError may come out.
int FuzzCheckpointReader(const std::uint8_t* data, std::size_t size);
// The game's asset loader: the first byte picks scene, prefab, level template, game configuration,
// level catalogue or checkpoint (its value modulo 6), the rest is the file's text. Prefabs, scenes
// and levels are built (Awake runs), the checkpoint is applied by its loader component; only
// AssetError may come out of the loader, and nothing may crash.
int FuzzAssetLoader(const std::uint8_t* data, std::size_t size);
} // namespace fuzz

#ifdef FUZZ_ENTRY
#define FUZZ_TARGET(function)                                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        return function(data, size);                                                                         \
    }
#else
#define FUZZ_TARGET(function)
#endif
