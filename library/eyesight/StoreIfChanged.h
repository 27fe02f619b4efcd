#pragma once
// Per-frame inputs of the cone jobs mostly hold the same values frame after frame. Writing a value
// that is already there still takes its cache line away from every job thread that reads it, and
// each of them then waits for the line at its next read; comparing first keeps the line shared.
// Any thread (for data that thread owns at the time).
namespace TazuLabs::EyeSight::detail {

template <class T> void StoreIfChanged(T& slot, const T& value) {
    if (!(slot == value)) slot = value;
}

} // namespace TazuLabs::EyeSight::detail
