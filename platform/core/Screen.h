#pragma once
// Size of the drawing surface in pixels (set by the window, or the headless default 540 x 960, a
// portrait phone shape). Screen coordinates: origin bottom-left, +y up, in pixels. Frame thread.
namespace engine {

class Screen {
public:
    static int Width() { return s_width; }
    static int Height() { return s_height; }
    static float Dpi() { return s_dpi; }
    static void SetSize(int width, int height) {
        s_width = width > 0 ? width : 1;
        s_height = height > 0 ? height : 1;
    }
    static void SetDpi(float dpi) { s_dpi = dpi; }

private:
    static inline int s_width = 540;
    static inline int s_height = 960;
    static inline float s_dpi = 160.0f;
};

} // namespace engine
