// OpenGL 3.3 core backend (loaded through libepoxy). Flat-shaded look: normals come from screen-space
// derivatives of the world position, so run-time meshes need no normals; faces are lit from the side
// that faces the camera, so winding does not matter and nothing is culled. One directional light with
// a shadow map, ambient, decals read from a small data texture, a blended transparent pass.
#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/RenderBackend.h"

namespace engine {

namespace {

constexpr int ShadowMapSize = 2048;
// Rows in the decal texture; UploadDecals leaves out decals beyond this number.
constexpr int MaxDecals = 256;
// Texels per decal: three matrix rows, the colour, and one with the shape seed and the ignored
// layers. The column numbers in FragmentShader and the offsets in UploadDecals must agree with
// this.
constexpr int DecalTexels = 5;

// The attribute locations must match SetLayout. The world position is passed on because the
// fragment shader derives the face normal, the decal position and the view direction from it.
const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
out vec4 vLightPos;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vUv = aUv;
    vLightPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Modes other than 0 return before any lighting, shadow or decal work. ShadowFactor averages 3 x 3
// depth comparisons, treats points outside the light's box as lit, and subtracts a small bias so
// that a surface does not shadow itself. Decals are mixed in row order, so a later one covers an
// earlier one, and they fade out as the surface turns away from the projector. Mode 3 keeps a ring
// between radius 0.62 and 1 and cuts uArc degrees off its end: 90 leaves the angles 0 to 270,
// measured from +v towards +u.
const char* const FragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
in vec4 vLightPos;
out vec4 fragColor;
uniform int uMode;            // 0 lit, 1 unlit, 2 particle, 3 radial arc
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUseTex;
uniform sampler2D uTex;
uniform float uArc;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uShadows;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform int uReceiveShadows;
uniform int uReceiveDecals;
uniform int uLayer;
uniform int uDecalCount;
uniform sampler2D uDecals;

float ShadowFactor() {
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float texel = 1.0 / float(textureSize(uShadowMap, 0).x);
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z - 0.0015));
    return sum / 9.0;
}

vec3 ApplyDecals(vec3 base, vec3 n) {
    for (int i = 0; i < uDecalCount; ++i) {
        vec4 r0 = texelFetch(uDecals, ivec2(0, i), 0);
        vec4 r1 = texelFetch(uDecals, ivec2(1, i), 0);
        vec4 r2 = texelFetch(uDecals, ivec2(2, i), 0);
        vec3 q = vec3(dot(r0, vec4(vWorld, 1.0)), dot(r1, vec4(vWorld, 1.0)), dot(r2, vec4(vWorld, 1.0)));
        if (any(greaterThan(abs(q), vec3(0.5)))) continue;
        // Only surfaces that face the projector take the decal.
        float facing = -dot(n, normalize(r2.xyz));
        if (facing < 0.2) continue;
        vec4 color = texelFetch(uDecals, ivec2(3, i), 0);
        vec4 extra = texelFetch(uDecals, ivec2(4, i), 0);
        // The ignored layers travel as two exact 16-bit halves.
        int ignored = int(uLayer < 16 ? extra.y : extra.z);
        if (((ignored >> (uLayer & 15)) & 1) != 0) continue;
        float seed = extra.x;
        vec2 c = q.xy * 2.0;
        float a = atan(c.y, c.x);
        float rim = 0.62 + 0.14 * sin(3.0 * a + seed) + 0.09 * sin(5.0 * a + seed * 2.3) + 0.05 * sin(11.0 * a + seed * 0.7);
        float inside = smoothstep(0.0, 0.05, rim - length(c));
        // A few loose drops around the splat.
        for (int k = 0; k < 4; ++k) {
            float ang = seed * 1.7 + float(k) * 1.9;
            vec2 centre = vec2(cos(ang), sin(ang)) * (0.72 + 0.05 * float(k));
            inside = max(inside, smoothstep(0.0, 0.03, 0.07 + 0.02 * float(k) - length(c - centre)));
        }
        base = mix(base, color.rgb, inside * color.a * smoothstep(0.2, 0.4, facing));
    }
    return base;
}

void main() {
    vec4 base = uColor * vColor;
    if (uUseTex == 1) base *= texture(uTex, vUv);
    if (uMode == 3) {
        vec2 c = vUv * 2.0 - 1.0;
        float r = length(c);
        float ang = degrees(atan(c.x, c.y));
        if (ang < 0.0) ang += 360.0;
        if (r > 1.0 || r < 0.62 || ang > 360.0 - uArc) discard;
    }
    if (base.a <= 0.003) discard;
    if (uMode != 0) {
        fragColor = vec4(base.rgb + uEmission, base.a);
        return;
    }
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uCameraPos - vWorld) < 0.0) n = -n;
    vec3 albedo = base.rgb;
    if (uReceiveDecals == 1 && uDecalCount > 0) albedo = ApplyDecals(albedo, n);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float shadow = (uShadows == 1 && uReceiveShadows == 1) ? ShadowFactor() : 1.0;
    vec3 light = uAmbient + uLightColor * diffuse * (1.0 - uShadowStrength * (1.0 - shadow));
    fragColor = vec4(albedo * light + uEmission, base.a);
}
)";

// Reads only location 0, so the same vertex arrays serve both programs. The light matrix must be
// the one the main pass uses, or the depths would not compare.
const char* const DepthVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Nothing to output: the shadow framebuffer has no colour attachment, and depth is written without
// shader code.
const char* const DepthFragmentShader = R"(#version 330 core
void main() {}
)";

// Returns 0 and fills error when the source does not compile; otherwise the caller owns the shader
// object.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked here and go away together with the program, so nobody has
    // to keep their names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// GPU copy of one mesh. version is the Mesh::Version() last examined, whether it was usable or
// not, and valid holds the verdict. A new entry starts at version 0 and not valid, so a mesh must
// report a version above 0 to be uploaded at all.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    std::uint64_t version = 0;
    std::int64_t lastUsed = 0;
    bool valid = false;
};

// GPU copy of one texture. There is no version here: the pixels are uploaded once per id.
struct GpuTexture {
    GLuint id = 0;
    std::int64_t lastUsed = 0;
};

// Draws a FrameData with two programs: a depth-only one for the shadow map and the main one for
// everything visible. GPU copies of meshes and textures are made on first use, kept in maps by id
// and dropped by Evict when idle. Each method that touches OpenGL, the destructor included, needs
// the context to be current.
class GlBackend final : public RenderBackend {
public:
    bool Init(std::string& error) {
        // epoxy reports the version as major x 10 + minor, so 3.3 is 33 and a 2.1 context is
        // reported as "2.1".
        if (epoxy_gl_version() < 33) {
            error = "OpenGL 3.3 is required, the context offers " + std::to_string(epoxy_gl_version() / 10) +
                    "." + std::to_string(epoxy_gl_version() % 10);
            return false;
        }
        _program = Link(VertexShader, FragmentShader, error);
        if (!_program) return false;
        _depthProgram = Link(DepthVertexShader, DepthFragmentShader, error);
        if (!_depthProgram) return false;
        // Needs both programs linked, since it asks them for their uniform locations.
        CacheUniforms();
        CreateShadowMap();
        CreateDecalTexture();
        glGenVertexArrays(1, &_lineVao);
        glGenBuffers(1, &_lineVbo);
        return true;
    }

    // Also runs after an Init that stopped halfway: names not yet created are 0, which the OpenGL
    // delete calls ignore.
    ~GlBackend() override {
        for (auto& [id, m] : _meshes)
            Release(m);
        for (auto& [id, t] : _textures)
            glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &_shadowTex);
        glDeleteFramebuffers(1, &_shadowFbo);
        ReleaseMultisampleTarget();
        glDeleteTextures(1, &_decalTex);
        glDeleteTextures(1, &_whiteTex);
        glDeleteBuffers(1, &_lineVbo);
        glDeleteVertexArrays(1, &_lineVao);
        glDeleteProgram(_program);
        glDeleteProgram(_depthProgram);
    }

    const char* Name() const override { return "gl33"; }

    // The order matters: shadow map first, because the main pass samples it; then opaque items,
    // which fill the depth buffer; then transparent items, tested against that depth; debug lines
    // last. Transparent items are blended in the order of the list, so whoever fills the frame
    // decides which one lies on top.
    void Render(const FrameData& frame) override {
        ++_frame;
        const GLuint target = SceneTarget(frame.width, frame.height);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, frame.width, frame.height);
        // The scissor test and the depth mask also limit glClear, so both are reset before it.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Without a camera the window still gets the clear colour, but no items and no lines.
        if (!frame.hasCamera) return ResolveScene(frame.width, frame.height);
        const bool shadows = frame.light.present && frame.light.shadows;
        // Computed even without shadows, because VertexShader multiplies by it in either case.
        const Matrix4x4 lightViewProj = LightMatrix(frame);
        if (shadows) ShadowPass(frame, lightViewProj);
        // ShadowPass leaves its own framebuffer and viewport set, so the scene's are bound again.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, frame.width, frame.height);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glUseProgram(_program);
        SetFrameUniforms(frame, lightViewProj, shadows);
        glDisable(GL_BLEND);
        for (const DrawItem& item : frame.opaque)
            Draw(item, false);
        glEnable(GL_BLEND);
        // Transparent surfaces test depth but do not write it; otherwise a near one drawn first
        // would hide those behind it.
        glDepthMask(GL_FALSE);
        for (const DrawItem& item : frame.transparent)
            Draw(item, true);
        DrawLines(frame);
        // Put back so that later clears reach the depth buffer.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        glUseProgram(0);
        ResolveScene(frame.width, frame.height);
        Evict();
    }

    // Reads the window's framebuffer, so call it after Render has resolved the scene and before
    // the buffers are swapped. The size comes from the current viewport, which Render leaves at
    // the frame's size. The result is also false when an earlier OpenGL error is still pending.
    bool ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) override {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
        if (width <= 0 || height <= 0) return false;
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(width * height * 4));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        rgba.resize(raw.size());
        const std::size_t row = static_cast<std::size_t>(width * 4);
        // OpenGL delivers the bottom row first and the result has the top row first: with height
        // 3, output row 0 is raw row 2.
        for (int y = 0; y < height; ++y)
            std::copy_n(raw.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                        rgba.data() + static_cast<std::size_t>(y) * row);
        return glGetError() == GL_NO_ERROR;
    }

private:
    // The scene is drawn into a 4x multisampled target and resolved into the window's framebuffer, so
    // edges are smooth in the window and in screenshots alike, whatever the display offers. Where the
    // target cannot be made, the scene goes straight to the window (0).
    GLuint SceneTarget(int width, int height) {
        // One failure is remembered, so the target is not tried again on each frame.
        if (_msaaFailed) return 0;
        // Kept from frame to frame and rebuilt only when the size changes.
        if (_msaaFbo && width == _msaaWidth && height == _msaaHeight) return _msaaFbo;
        ReleaseMultisampleTarget();
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const GLsizei samples = std::min<GLint>(4, maxSamples);
        // The old target is already released here, so _msaaFbo is 0 and ResolveScene does nothing,
        // which fits drawing straight to the window.
        if (samples < 2 || width <= 0 || height <= 0) return 0;
        glGenFramebuffers(1, &_msaaFbo);
        glGenRenderbuffers(1, &_msaaColor);
        glGenRenderbuffers(1, &_msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaDepth);
        // The sample count must equal that of the colour buffer, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            ReleaseMultisampleTarget();
            _msaaFailed = true;
            return 0;
        }
        _msaaWidth = width;
        _msaaHeight = height;
        return _msaaFbo;
    }

    // Averages the samples into the window's framebuffer. A multisampled source allows no scaling,
    // so both rectangles have the same size. The viewport is left alone because ReadPixels takes
    // its size from it.
    void ResolveScene(int width, int height) {
        if (!_msaaFbo) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Sets the names back to 0, which is how the other methods tell that there is no target;
    // calling it twice is harmless.
    void ReleaseMultisampleTarget() {
        if (_msaaFbo) glDeleteFramebuffers(1, &_msaaFbo);
        if (_msaaColor) glDeleteRenderbuffers(1, &_msaaColor);
        if (_msaaDepth) glDeleteRenderbuffers(1, &_msaaDepth);
        _msaaFbo = _msaaColor = _msaaDepth = 0;
        _msaaWidth = _msaaHeight = 0;
    }

    void CacheUniforms() {
        // Each name passed to U must be in this list, because at() throws for a missing key. A
        // uniform the GLSL compiler has dropped gets -1, and glUniform calls ignore that location.
        const char* names[] = {
            "uModel",     "uViewProj",       "uLightViewProj", "uMode",       "uColor",
            "uEmission",  "uUseTex",         "uTex",           "uArc",        "uCameraPos",
            "uLightDir",  "uLightColor",     "uAmbient",       "uShadows",    "uShadowStrength",
            "uShadowMap", "uReceiveShadows", "uReceiveDecals", "uDecalCount", "uDecals",
            "uLayer"};
        for (const char* n : names)
            _u[n] = glGetUniformLocation(_program, n);
        _depthModel = glGetUniformLocation(_depthProgram, "uModel");
        _depthLightViewProj = glGetUniformLocation(_depthProgram, "uLightViewProj");
    }
    GLint U(const char* name) const { return _u.at(name); }

    void CreateShadowMap() {
        glGenTextures(1, &_shadowTex);
        glBindTexture(GL_TEXTURE_2D, _shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowMapSize, ShadowMapSize, 0,
                     GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Turns a lookup through sampler2DShadow into a comparison: 1 where the reference depth is
        // not behind the stored one. With linear filtering, neighbouring results are blended,
        // which softens the edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &_shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTex, 0);
        // With depth as the only attachment, draw and read buffers must be off for the framebuffer
        // to count as complete in OpenGL 3.3.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        // One texel that Draw binds for items without a texture; uUseTex is 0 then, so the shader
        // does not sample it.
        glGenTextures(1, &_whiteTex);
        glBindTexture(GL_TEXTURE_2D, _whiteTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }

    void CreateDecalTexture() {
        glGenTextures(1, &_decalTex);
        glBindTexture(GL_TEXTURE_2D, _decalTex);
        // One row per decal. Floating-point texels are needed because matrix entries can be
        // negative or larger than 1.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, DecalTexels, MaxDecals, 0, GL_RGBA, GL_FLOAT, nullptr);
        // The default filter expects mipmaps, and this texture has none.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    // An orthographic box around shadowFocus seen along the light. The eye stands 2r back and the
    // range ends at 4r, so the focus lies near the middle: r = 20 puts the eye 40 units away and
    // covers 40 x 40 units, 80 deep.
    static Matrix4x4 LightMatrix(const FrameData& frame) {
        const Vector3 dir = frame.light.direction;
        const float r = frame.shadowRadius;
        // lookAt fails when up is parallel to the view direction, so a nearly vertical light uses
        // z instead.
        const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        const Matrix4x4 view = glm::lookAt(frame.shadowFocus - dir * (r * 2), frame.shadowFocus, up);
        return glm::ortho(-r, r, -r, r, 0.1f, r * 4) * view;
    }

    // Only opaque items with castShadows are drawn; transparent ones cast no shadow. The clear
    // relies on Render having switched the depth mask on.
    void ShadowPass(const FrameData& frame, const Matrix4x4& lightViewProj) {
        glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
        glViewport(0, 0, ShadowMapSize, ShadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths away from the light, more on steep slopes, so lit faces do not
        // get speckled by their own shadow.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(_depthProgram);
        glUniformMatrix4fv(_depthLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        for (const DrawItem& item : frame.opaque) {
            if (!item.castShadows) continue;
            // Draw asks for the same mesh later in the frame and then finds it already uploaded.
            GpuMesh* m = Upload(*item.mesh);
            if (!m) continue;
            glUniformMatrix4fv(_depthModel, 1, GL_FALSE, glm::value_ptr(item.model));
            glBindVertexArray(m->vao);
            glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // glUniform calls act on the bound program, so _program must be in use. Texture unit 0 is for
    // the item's image, 1 for the shadow map and 2 for the decals.
    void SetFrameUniforms(const FrameData& frame, const Matrix4x4& lightViewProj, bool shadows) {
        const Matrix4x4 viewProj = frame.projection * frame.view;
        glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glUniform3fv(U("uCameraPos"), 1, glm::value_ptr(frame.cameraPosition));
        const LightData& l = frame.light;
        // With no light the colour is zero, which leaves only the ambient term.
        const Vector3 lightColor =
            l.present ? Vector3(l.color.r, l.color.g, l.color.b) * l.intensity : Vector3(0);
        glUniform3fv(U("uLightDir"), 1, glm::value_ptr(l.direction));
        glUniform3fv(U("uLightColor"), 1, glm::value_ptr(lightColor));
        glUniform3f(U("uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
        glUniform1i(U("uShadows"), shadows ? 1 : 0);
        glUniform1f(U("uShadowStrength"), l.shadowStrength);
        glUniform1i(U("uTex"), 0);
        glUniform1i(U("uShadowMap"), 1);
        glUniform1i(U("uDecals"), 2);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, _shadowTex);
        UploadDecals(frame);
        // Draw and UploadTexture bind to whichever unit is active, so unit 0 has to be selected
        // again here.
        glActiveTexture(GL_TEXTURE0);
    }

    void UploadDecals(const FrameData& frame) {
        const int count = std::min<int>(MaxDecals, static_cast<int>(frame.decals.size()));
        std::vector<float> data(static_cast<std::size_t>(std::max(1, count) * DecalTexels * 4), 0.0f);
        for (int i = 0; i < count; ++i) {
            const DecalItem& d = frame.decals[static_cast<std::size_t>(i)];
            float* row = data.data() + static_cast<std::size_t>(i * DecalTexels * 4);
            // glm indexes [column][row]; storing whole rows lets the shader get each box
            // coordinate with one dot product.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    row[r * 4 + c] = d.worldToBox[c][r];
            row[12] = d.color.r;
            row[13] = d.color.g;
            row[14] = d.color.b;
            row[15] = d.color.a;
            row[16] = static_cast<float>(i) * 2.399f + 0.7f; // golden-angle spread of splat shapes
            // A float holds 16-bit integers exactly but not every 32-bit mask, hence the two
            // halves. Layer 20 is bit 4 of the high half, and the shader finds it with 20 & 15.
            row[17] = static_cast<float>(d.ignoreLayers & 0xFFFFu);
            row[18] = static_cast<float>(d.ignoreLayers >> 16);
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, _decalTex);
        if (count > 0)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, DecalTexels, count, GL_RGBA, GL_FLOAT, data.data());
        glUniform1i(U("uDecalCount"), count);
    }

    // Relies on the program, texture unit and frame uniforms set up by Render. An item whose mesh
    // cannot be used is skipped.
    void Draw(const DrawItem& item, bool transparent) {
        GpuMesh* m = Upload(*item.mesh);
        if (!m) return;
        const Material& mat = *item.material;
        const Color c = mat.GetColor();
        const Color e = mat.EffectiveEmission();
        int mode = 0;
        // The numbers are those FragmentShader expects in uMode.
        switch (mat.Shader()) {
        case ShaderKind::Lit:
            mode = 0;
            break;
        case ShaderKind::Unlit:
            mode = 1;
            break;
        case ShaderKind::Particle:
            mode = 2;
            break;
        case ShaderKind::RadialArc:
            mode = 3;
            break;
        }
        // A texture on the item takes precedence over the material's own.
        const Texture* tex = item.texture ? item.texture.get() : mat.GetTexture().get();
        glUniformMatrix4fv(U("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
        glUniform1i(U("uMode"), mode);
        glUniform4f(U("uColor"), c.r * item.tint.r, c.g * item.tint.g, c.b * item.tint.b, c.a * item.tint.a);
        glUniform3f(U("uEmission"), e.r, e.g, e.b);
        // Set for each item, but only mode 3 reads it.
        glUniform1f(U("uArc"), mat.GetFloat("_Arc2"));
        glUniform1i(U("uReceiveShadows"), item.receiveShadows ? 1 : 0);
        glUniform1i(U("uReceiveDecals"), item.receiveDecals ? 1 : 0);
        // Keeps the layer within 0..31, the range the two 16-bit halves of a decal's mask cover.
        glUniform1i(U("uLayer"), item.layer & 31);
        glUniform1i(U("uUseTex"), tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? UploadTexture(*tex) : _whiteTex);
        if (transparent) {
            // Additive items only brighten what is behind them. The other form treats alpha
            // separately, so a target alpha of 1 stays 1: a source alpha of 0.25 gives 0.25 + 1 x
            // 0.75.
            if (mat.IsAdditive())
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glBindVertexArray(m->vao);
        glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
    }

    void DrawLines(const FrameData& frame) {
        if (frame.lines.empty()) return;
        std::vector<float> v;
        // Two ends of 9 floats each, in the layout SetLayout describes.
        v.reserve(frame.lines.size() * 18);
        for (const LineItem& l : frame.lines)
            for (const Vector3& p : {l.from, l.to})
                v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a, 0, 0});
        glBindVertexArray(_lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, _lineVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                     GL_STREAM_DRAW);
        SetLayout();
        // The points are in world space and carry their own colour, so the model matrix is the
        // identity and uColor is white.
        const Matrix4x4 identity(1);
        glUniformMatrix4fv(U("uModel"), 1, GL_FALSE, glm::value_ptr(identity));
        glUniform1i(U("uMode"), 1);
        glUniform4f(U("uColor"), 1, 1, 1, 1);
        glUniform3f(U("uEmission"), 0, 0, 0);
        glUniform1i(U("uUseTex"), 0);
        // The last transparent item may have left additive blending behind.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST); // debug lines show through walls on purpose
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(frame.lines.size() * 2));
        glEnable(GL_DEPTH_TEST);
    }

    // Nine floats per vertex: position, colour and uv at byte offsets 0, 12 and 28, with a stride
    // of 36. The result is stored in the bound vertex array and refers to the bound
    // GL_ARRAY_BUFFER, so bind both first.
    static void SetLayout() {
        const GLsizei stride = 9 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    }

    // Returns the GPU copy, refreshed when the mesh's version has changed, or null when it cannot
    // be drawn. The pointer survives later insertions into the map, but not the entry's removal by
    // Evict.
    GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& m = _meshes[mesh.UniqueId()];
        m.lastUsed = _frame;
        if (m.version == mesh.Version()) return m.valid ? &m : nullptr;
        // Noted before the checks, so a bad mesh is examined and reported once per version and not
        // on each frame.
        m.version = mesh.Version();
        const auto& verts = mesh.Vertices();
        const auto& tris = mesh.Triangles();
        m.valid = !verts.empty() && !tris.empty() && tris.size() % 3 == 0;
        // An index outside the vertices would make the GPU read past the buffer. As negatives are
        // refused too, the ints can be drawn as GL_UNSIGNED_INT.
        for (int i : tris)
            if (i < 0 || i >= static_cast<int>(verts.size())) m.valid = false;
        if (!m.valid) {
            // A mesh without triangles is skipped with no message.
            if (!tris.empty())
                Log::Error("Mesh '" + mesh.Name() + "' has triangle indices outside its " +
                           std::to_string(verts.size()) + " vertices; it is not drawn");
            return nullptr;
        }
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ebo);
        }
        const auto& colors = mesh.Colors();
        const auto& uvs = mesh.UVs();
        std::vector<float> data;
        data.reserve(verts.size() * 9);
        // Colours and uvs may be shorter than the vertices: missing ones become white and (0, 0),
        // so a plain mesh shows just its material colour.
        for (std::size_t i = 0; i < verts.size(); ++i) {
            const Color c = i < colors.size() ? colors[i] : Color::White();
            const Vector2 uv = i < uvs.size() ? uvs[i] : Vector2(0);
            data.insert(data.end(), {verts[i].x, verts[i].y, verts[i].z, c.r, c.g, c.b, c.a, uv.x, uv.y});
        }
        const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     usage);
        // The index buffer binding belongs to the vertex array, so that must be bound already.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris.size() * sizeof(int)), tris.data(),
                     usage);
        SetLayout();
        m.indexCount = static_cast<GLsizei>(tris.size());
        return &m;
    }

    // Binds the texture to the active unit only when it has to create it, so the caller still
    // binds the returned name.
    GLuint UploadTexture(const Texture& tex) {
        GpuTexture& t = _textures[tex.UniqueId()];
        t.lastUsed = _frame;
        if (t.id) return t.id;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.Width(), tex.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex.Pixels().data());
        // The minifying filter set below reads mipmaps, and without them the texture would be
        // incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t.id;
    }

    static void Release(GpuMesh& m) {
        // An entry whose mesh has not been usable so far has no buffers to free.
        if (!m.vao) return;
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
        m.vao = m.vbo = m.ebo = 0;
    }

    // Buffers of meshes not drawn for a while (destroyed objects, finished effects) are freed.
    void Evict() {
        // Looks only at every 120th frame and frees what has been idle for more than 240. A mesh
        // last used in frame 10 survives the checks at 120 and 240 and goes at 360; if it is drawn
        // again, it is uploaded anew.
        if (_frame % 120 != 0) return;
        for (auto it = _meshes.begin(); it != _meshes.end();) {
            if (_frame - it->second.lastUsed > 240) {
                Release(it->second);
                it = _meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = _textures.begin(); it != _textures.end();) {
            if (_frame - it->second.lastUsed > 240) {
                glDeleteTextures(1, &it->second.id);
                it = _textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    GLuint _program = 0, _depthProgram = 0;
    std::unordered_map<std::string, GLint> _u;
    GLint _depthModel = -1, _depthLightViewProj = -1;
    GLuint _shadowTex = 0, _shadowFbo = 0, _decalTex = 0, _whiteTex = 0;
    GLuint _lineVao = 0, _lineVbo = 0;
    GLuint _msaaFbo = 0, _msaaColor = 0, _msaaDepth = 0;
    int _msaaWidth = 0, _msaaHeight = 0;
    bool _msaaFailed = false;
    // Keyed by UniqueId() and not by address, since a new object may be placed where a destroyed
    // one was.
    std::unordered_map<std::uint64_t, GpuMesh> _meshes;
    std::unordered_map<std::uint64_t, GpuTexture> _textures;
    // Counts Render calls; lastUsed and Evict measure age with it.
    std::int64_t _frame = 0;
};

} // namespace

// Needs a current OpenGL context. On failure it returns null with the reason in error, and the
// destructor frees what Init had created.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error) {
    auto backend = std::make_unique<GlBackend>();
    if (!backend->Init(error)) return nullptr;
    return backend;
}

} // namespace engine
