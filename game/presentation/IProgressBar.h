#pragma once
// A progress display of the screens (values 0..1). Frame thread only.
class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    virtual void Reset() = 0;
    virtual float GetProgress() const = 0;
    virtual void SetProgress(float progress, bool isWithAnimation) = 0;
};
