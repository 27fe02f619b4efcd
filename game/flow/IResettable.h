#pragma once
// A component that can return to the state it had when its level began (called by GroupResetter at
// every level load, on the frame thread).
class IResettable {
public:
    virtual ~IResettable() = default;
    virtual void Reset() = 0;
};
