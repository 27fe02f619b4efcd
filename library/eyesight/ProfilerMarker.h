#pragma once
// ProfilerMarker: a named timing marker around one section of the frame. Keeps the length of the
// last sample and a running count, for the debug overlay and benchmarks. Frame thread only.
#include <chrono>
#include <cstdint>
#include <string>

namespace TazuLabs::EyeSight {

class ProfilerMarker {
public:
    explicit ProfilerMarker(std::string name) : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }
    void Begin() { _begin = Clock::now(); }
    void End() {
        _lastSeconds = std::chrono::duration<double>(Clock::now() - _begin).count();
        ++_samples;
    }
    // Seconds between the last Begin and End; 0 before the first sample.
    double LastSeconds() const { return _lastSeconds; }
    std::uint64_t SampleCount() const { return _samples; }

    // Begin at construction, End at destruction.
    class Scope {
    public:
        explicit Scope(ProfilerMarker& marker) : _marker(marker) { _marker.Begin(); }
        ~Scope() { _marker.End(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ProfilerMarker& _marker;
    };

private:
    using Clock = std::chrono::steady_clock;
    std::string _name;
    Clock::time_point _begin{};
    double _lastSeconds = 0;
    std::uint64_t _samples = 0;
};

} // namespace TazuLabs::EyeSight
