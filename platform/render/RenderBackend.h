#pragma once
// What the render system hands to a backend each frame, and the backend interface. The GL 3.3
// backend draws it; the null backend (headless runs) only counts it. Frame thread only; the lists of
// a FrameData are valid during Render() only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    std::shared_ptr<const Texture> texture; // overrides the material's texture (sprites)
    Matrix4x4 model{1};
    Color tint{1, 1, 1, 1};
    int sortingOrder = 0;
    float viewDepth = 0; // distance of the bounds centre along the camera's forward
    bool castShadows = true, receiveShadows = true, receiveDecals = true;
    int layer = 0; // the renderer's object layer (decals may ignore it)
};

struct DecalItem {
    Matrix4x4 worldToBox{1}; // world -> unit box (-0.5..0.5)
    Color color{1, 1, 1, 1};
    std::shared_ptr<const Texture> texture; // null = the built-in splat
    std::uint32_t ignoreLayers = 0;         // bit n set: renderers on layer n stay unmarked
};

struct LineItem {
    Vector3 from{0}, to{0};
    Color color{1, 1, 1, 1};
};

struct LightData {
    bool present = false;
    Vector3 direction{0, -1, 0}; // the way light travels, unit length
    Color color{1, 1, 1, 1};
    float intensity = 0;
    bool shadows = false;
    float shadowStrength = 0;
    Color ambient{0.6f, 0.6f, 0.6f, 1};
};

struct FrameData {
    int width = 0, height = 0; // pixels
    bool hasCamera = false;
    Color clearColor{0, 0, 0, 1};
    Matrix4x4 view{1}, projection{1};
    Vector3 cameraPosition{0}, cameraForward{0, 0, 1};
    LightData light;
    Vector3 shadowFocus{0}; // centre of the shadowed area (ground point ahead of the camera)
    float shadowRadius = 30;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent; // already sorted: drawing order
    std::vector<DecalItem> decals;
    std::vector<LineItem> lines;
};

struct RenderStats {
    int opaqueDraws = 0, transparentDraws = 0, decals = 0, lines = 0, culled = 0, triangles = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render(const FrameData& frame) = 0;
    // Reads the last drawn frame as RGBA8 rows from top to bottom; false when there is none.
    virtual bool ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) = 0;
    virtual const char* Name() const = 0;
};

// Headless: draws nothing.
std::unique_ptr<RenderBackend> CreateNullBackend();
// OpenGL 3.3 core; needs a current GL context on the calling thread (made by the window), else null
// with `error` set.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error);

} // namespace engine
