#include "platform/physics/RayScene.h"

#include <embree3/rtcore.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RayShapes.h"
#include "platform/scene/GameObject.h"

namespace engine::physics_detail {

namespace {

// One device for the process: creating one costs milliseconds (it probes the processor).
class Device {
public:
    static RTCDevice Get() {
        static Device device;
        return device._device;
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

private:
    Device() : _device(rtcNewDevice(nullptr)) {
        if (!_device) {
            Log::Error("Sight rays: the ray tracer could not start (error " +
                       std::to_string(static_cast<int>(rtcGetDeviceError(nullptr))) +
                       "); batched rays use Bullet");
            return;
        }
        rtcSetDeviceErrorFunction(_device, &Report, nullptr);
    }
    ~Device() {
        if (_device) rtcReleaseDevice(_device);
    }
    static void Report(void*, RTCError code, const char* text) {
        Log::Error("Sight rays: ray tracer error " + std::to_string(static_cast<int>(code)) + ": " +
                   (text ? text : ""));
    }
    RTCDevice _device;
};

// A box, sphere or capsule, traced by the same exact test and arithmetic as the Bullet path (so a
// ray grazing a corner gets the same answer from both).
struct ShapeRecord {
    const ColliderState* collider = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform frame;   // shape frame, world
    btTransform inverse; // world to shape
    Primitive primitive;
    std::uint32_t layerBit = 0; // read at query time, so layer changes need no rebuild
    bool SamePlace(const ShapeRecord& o) const {
        return collider == o.collider && shape == o.shape && frame == o.frame;
    }
};

// A static triangle mesh; its layer is the geometry's mask.
struct MeshEntry {
    const ColliderState* collider = nullptr;
    btTransform frame;
    int layer = 0;
    bool operator==(const MeshEntry& o) const {
        return collider == o.collider && layer == o.layer && frame == o.frame;
    }
};

bool SamePlaces(const std::vector<ShapeRecord>& a, const std::vector<ShapeRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].SamePlace(b[i])) return false;
    return true;
}

// Geometry ids: the movers' shapes in their scene; the static shapes and meshes in the static scene.
constexpr unsigned MoverShapesId = 0;
constexpr unsigned StaticShapesId = 1;
constexpr unsigned FirstMeshId = 2;
constexpr std::size_t RaysPerStream = 256; // one stream call's rays (about 30 KB on the stack)

// A ray of the current stream as the Bullet path sees it: the segment from..to of its full length.
struct Segment {
    btVector3 from, to;
    float length = 0;
};

// The intersection context of one Cast (first member: the tracer hands its pointer to the callbacks).
struct TraceContext {
    RTCIntersectContext base;
    const Segment* segments;
};

// The exact test of one shape against ray i of a packet: the hit distance and world normal.
bool TestShape(const ShapeRecord& s, const RTCIntersectContext* context, RTCRayN* ray, unsigned n, unsigned i,
               float& distance, btVector3& normal) {
    if (!(RTCRayN_mask(ray, n, i) & s.layerBit)) return false;
    const Segment& seg = reinterpret_cast<const TraceContext*>(context)->segments[RTCRayN_id(ray, n, i)];
    const btVector3 o = s.inverse * seg.from;
    const btVector3 d = s.inverse * seg.to - o;
    btScalar t = 0;
    btVector3 local;
    if (!RayPrimitive(s.primitive, o, d, t, local)) return false;
    distance = t * seg.length;
    if (!(distance < RTCRayN_tfar(ray, n, i))) return false;
    normal = s.frame.getBasis() * local;
    return true;
}

void ShapeBounds(const RTCBoundsFunctionArguments* args) {
    const ShapeRecord& s =
        (*static_cast<const std::vector<ShapeRecord>*>(args->geometryUserPtr))[args->primID];
    btVector3 lo, hi;
    s.shape->getAabb(s.frame, lo, hi);
    constexpr float pad = 1e-4f; // rounding of the transformed box; the exact test decides
    *args->bounds_o =
        RTCBounds{lo.x() - pad, lo.y() - pad, lo.z() - pad, 0, hi.x() + pad, hi.y() + pad, hi.z() + pad, 0};
}

void ShapeIntersect(const RTCIntersectFunctionNArguments* args) {
    const ShapeRecord& s =
        (*static_cast<const std::vector<ShapeRecord>*>(args->geometryUserPtr))[args->primID];
    RTCRayN* ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN* hit = RTCRayHitN_HitN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        float distance = 0;
        btVector3 normal;
        if (args->valid[i] != -1 || !TestShape(s, args->context, ray, args->N, i, distance, normal)) continue;
        RTCRayN_tfar(ray, args->N, i) = distance;
        RTCHitN_Ng_x(hit, args->N, i) = normal.x();
        RTCHitN_Ng_y(hit, args->N, i) = normal.y();
        RTCHitN_Ng_z(hit, args->N, i) = normal.z();
        RTCHitN_u(hit, args->N, i) = 0;
        RTCHitN_v(hit, args->N, i) = 0;
        RTCHitN_primID(hit, args->N, i) = args->primID;
        RTCHitN_geomID(hit, args->N, i) = args->geomID;
        RTCHitN_instID(hit, args->N, i, 0) = args->context->instID[0];
    }
}

void ShapeOccluded(const RTCOccludedFunctionNArguments* args) {
    const ShapeRecord& s =
        (*static_cast<const std::vector<ShapeRecord>*>(args->geometryUserPtr))[args->primID];
    for (unsigned i = 0; i < args->N; ++i) {
        float distance = 0;
        btVector3 normal;
        if (args->valid[i] == -1 && TestShape(s, args->context, args->ray, args->N, i, distance, normal))
            RTCRayN_tfar(args->ray, args->N, i) = -INFINITY;
    }
}

// A user geometry whose primitives are the records (read through the pointer at build and trace).
RTCGeometry ShapeGeometry(RTCDevice device, const std::vector<ShapeRecord>& records,
                          RTCBuildQuality quality) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    const void* user = &records;
    rtcSetGeometryUserData(g, const_cast<void*>(user));
    rtcSetGeometryBoundsFunction(g, &ShapeBounds, const_cast<void*>(user));
    rtcSetGeometryIntersectFunction(g, &ShapeIntersect);
    rtcSetGeometryOccludedFunction(g, &ShapeOccluded);
    rtcSetGeometryBuildQuality(g, quality);
    rtcSetGeometryUserPrimitiveCount(g, static_cast<unsigned>(records.size()));
    return g;
}

RTCGeometry MeshGeometry(RTCDevice device, const MeshEntry& e) {
    const ColliderState& cs = *e.collider;
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const std::size_t vertices = cs.meshVertices.size() / 3, triangles = cs.meshIndices.size() / 3;
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), vertices));
    auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), triangles));
    for (std::size_t i = 0; i < vertices; ++i) {
        const btVector3 w = e.frame * btVector3(cs.meshVertices[3 * i], cs.meshVertices[3 * i + 1],
                                                cs.meshVertices[3 * i + 2]);
        v[3 * i] = w.x(), v[3 * i + 1] = w.y(), v[3 * i + 2] = w.z();
    }
    for (std::size_t i = 0; i < 3 * triangles; ++i)
        t[i] = static_cast<unsigned>(cs.meshIndices[i]);
    rtcSetGeometryMask(g, 1u << e.layer);
    return g;
}

// The ray of a command as the Bullet path prepares it (PrepareRay written out so the fill loop
// inlines it: the same arithmetic as Normalized, so the same unit direction and end point).
bool PrepareSegment(const RaycastCommand& c, Vector3& unit, Segment& seg) {
    const Vector3& d = c.direction;
    const float m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    unit = Vector3(d.x / m, d.y / m, d.z / m);
    seg.length = std::isfinite(c.distance) ? std::min(c.distance, MaxQueryDistance) : MaxQueryDistance;
    const float all = c.origin.x + c.origin.y + c.origin.z + unit.x + unit.y + unit.z;
    if (!(m > NormalizeEpsilon && seg.length > 0 && all - all == 0)) return false; // the last: all finite
    seg.from = ToBt(c.origin);
    seg.to = ToBt(c.origin + unit * seg.length);
    return true;
}

RaycastHit HitOf(const ColliderState& cs, const RTCRayHit& r) {
    RaycastHit hit;
    hit.collider = cs.collider;
    hit.rigidbody = cs.body ? cs.body->body : nullptr;
    const Vector3 origin(r.ray.org_x, r.ray.org_y, r.ray.org_z);
    const Vector3 direction(r.ray.dir_x, r.ray.dir_y, r.ray.dir_z);
    hit.point = origin + direction * r.ray.tfar;
    Vector3 normal = Normalized(Vector3(r.hit.Ng_x, r.hit.Ng_y, r.hit.Ng_z));
    // Mesh faces answer from either side, like Bullet's triangle test: the normal faces the ray.
    if (Dot(normal, direction) > 0) normal = -normal;
    hit.normal = normal;
    hit.distance = r.ray.tfar;
    return hit;
}

} // namespace

struct RayScene::Impl {
    RTCScene statics = nullptr;
    RTCScene movers = nullptr;
    RTCGeometry moverGeometry = nullptr;
    std::vector<ShapeRecord> staticShapes, nextStaticShapes;
    std::vector<MeshEntry> meshes, nextMeshes;
    std::vector<ShapeRecord> moverShapes, nextMovers;
    std::uint64_t staticBuilds = 0, moverUpdates = 0;
    std::uint64_t epoch = 0;        // the world's placementEpoch at the last full Sync
    std::uint64_t layerChanges = 0; // GameObject::LayerChanges() when the layers were last read

    ~Impl() {
        if (statics) rtcReleaseScene(statics);
        if (movers) rtcReleaseScene(movers);
        if (moverGeometry) rtcReleaseGeometry(moverGeometry);
    }

    void Collect(const ColliderState& cs);
    // Brings the shapes' layers up to date; true when a mesh changed layer (its scene must be rebuilt).
    bool RefreshLayers();
    void BuildStatics();
    void UpdateMovers();
    const ColliderState& ColliderOf(const RTCHit& hit) const {
        if (hit.geomID == MoverShapesId) return *moverShapes[hit.primID].collider;
        if (hit.geomID == StaticShapesId) return *staticShapes[hit.primID].collider;
        return *meshes[hit.geomID - FirstMeshId].collider;
    }
};

// ------------------------------------------------------------------------------------------ sync

void RayScene::Impl::Collect(const ColliderState& cs) {
    if (cs.refused || cs.kind == EntryKind::Trigger || !cs.shape) return;
    const btCollisionShape* shape = nullptr;
    btTransform frame;
    if (cs.object) {
        shape = cs.object->getCollisionShape();
        frame = cs.object->getWorldTransform();
    } else if (cs.body && cs.body->inWorld && cs.body->compound && cs.childIndex >= 0 &&
               cs.childIndex < cs.body->compound->getNumChildShapes()) {
        shape = cs.body->compound->getChildShape(cs.childIndex);
        frame = cs.body->rb->getWorldTransform() * cs.body->compound->getChildTransform(cs.childIndex);
    } else {
        return; // not in the simulation yet
    }
    ShapeRecord s;
    if (!ReadPrimitive(*shape, s.primitive)) {
        if (cs.object) nextMeshes.push_back(MeshEntry{&cs, frame, cs.Layer()});
        return; // no other shapes exist outside static geometry
    }
    s.collider = &cs;
    s.shape = shape;
    s.frame = frame;
    s.inverse = frame.inverse();
    s.layerBit = 1u << cs.Layer();
    // A static collider that has moved once is likely to move again: it joins the movers instead of
    // rebuilding the static scene each time.
    (cs.object && cs.moves == 0 ? nextStaticShapes : nextMovers).push_back(s);
}

void RayScene::Sync(const PhysicsWorld::Impl& world) {
    Impl& s = *_impl;
    // Nothing the queries see has moved or changed since the last Sync: only layers may have, and
    // they are read again only when some object's layer changed.
    const std::uint64_t layerChanges = GameObject::LayerChanges();
    if (s.statics && s.movers && world.placementEpoch == s.epoch) {
        if (layerChanges == s.layerChanges) return;
        s.layerChanges = layerChanges;
        if (!s.RefreshLayers()) return;
    }
    s.epoch = world.placementEpoch;
    s.layerChanges = layerChanges;
    s.nextStaticShapes.clear();
    s.nextMeshes.clear();
    s.nextMovers.clear();
    for (const auto& cs : world.colliders)
        s.Collect(*cs);
    // The new records always replace the old ones (their layers are the current ones); the scenes
    // are rebuilt only when a placement changed.
    const bool staticsChanged =
        !s.statics || s.nextMeshes != s.meshes || !SamePlaces(s.nextStaticShapes, s.staticShapes);
    const bool moversChanged = !s.movers || !SamePlaces(s.nextMovers, s.moverShapes);
    s.staticShapes.swap(s.nextStaticShapes);
    s.meshes.swap(s.nextMeshes);
    s.moverShapes.swap(s.nextMovers);
    if (staticsChanged) s.BuildStatics();
    if (moversChanged) s.UpdateMovers();
}

bool RayScene::Impl::RefreshLayers() {
    for (std::vector<ShapeRecord>* shapes : {&staticShapes, &moverShapes})
        for (ShapeRecord& r : *shapes) {
            // Written only on a change: the casting threads read these records, and a store takes
            // the record's cache line away from all of them even when the value is the same.
            const std::uint32_t bit = 1u << r.collider->Layer();
            if (r.layerBit != bit) r.layerBit = bit;
        }
    for (const MeshEntry& m : meshes)
        if (m.layer != m.collider->Layer()) return true;
    return false;
}

void RayScene::Impl::BuildStatics() {
    RTCDevice device = Device::Get();
    if (statics) rtcReleaseScene(statics);
    statics = rtcNewScene(device);
    rtcSetSceneBuildQuality(statics, RTC_BUILD_QUALITY_HIGH); // built once per level, traced every frame
    RTCGeometry shapes = ShapeGeometry(device, staticShapes, RTC_BUILD_QUALITY_HIGH);
    rtcCommitGeometry(shapes);
    rtcAttachGeometryByID(statics, shapes, StaticShapesId);
    rtcReleaseGeometry(shapes);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        RTCGeometry g = MeshGeometry(device, meshes[i]);
        rtcCommitGeometry(g);
        rtcAttachGeometryByID(statics, g, static_cast<unsigned>(FirstMeshId + i));
        rtcReleaseGeometry(g);
    }
    rtcCommitScene(statics);
    ++staticBuilds;
}

void RayScene::Impl::UpdateMovers() {
    if (!movers) {
        RTCDevice device = Device::Get();
        movers = rtcNewScene(device);
        rtcSetSceneFlags(movers, RTC_SCENE_FLAG_DYNAMIC);
        rtcSetSceneBuildQuality(movers, RTC_BUILD_QUALITY_LOW);
        moverGeometry = ShapeGeometry(device, moverShapes, RTC_BUILD_QUALITY_LOW);
        rtcAttachGeometryByID(movers, moverGeometry, MoverShapesId);
    }
    rtcSetGeometryUserPrimitiveCount(moverGeometry, static_cast<unsigned>(moverShapes.size()));
    rtcCommitGeometry(moverGeometry);
    rtcCommitScene(movers);
    ++moverUpdates;
}

// ------------------------------------------------------------------------------------------ casting

void RayScene::Cast(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const {
    const Impl& s = *_impl;
    const bool anyStatic = !s.staticShapes.empty() || !s.meshes.empty(), anyMover = !s.moverShapes.empty();
    Segment segments[RaysPerStream];
    TraceContext context;
    rtcInitIntersectContext(&context.base);
    context.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT; // sight rays come as fans from one apex
    context.segments = segments;
    RTCRayHit rays[RaysPerStream];
    for (std::size_t begin = 0; begin < commands.size(); begin += RaysPerStream) {
        const std::size_t count = std::min(RaysPerStream, commands.size() - begin);
        for (std::size_t i = 0; i < count; ++i) {
            Vector3 unit;
            RTCRayHit& r = rays[i];
            const RaycastCommand& c = commands[begin + i];
            if (!PrepareSegment(c, unit, segments[i]))
                unit = Vector3(0, 0, 1), segments[i].length = -INFINITY;
            r.ray.org_x = c.origin.x, r.ray.org_y = c.origin.y, r.ray.org_z = c.origin.z;
            r.ray.dir_x = unit.x, r.ray.dir_y = unit.y, r.ray.dir_z = unit.z;
            r.ray.tnear = 0;
            r.ray.tfar = segments[i].length; // -inf: an inactive ray that hits nothing
            r.ray.time = 0;
            r.ray.mask = c.layerMask;
            r.ray.id = static_cast<unsigned>(i);
            r.ray.flags = 0;
            r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        }
        // The movers are traced after the static scene, over the distance it left: a mover is
        // reported only where it is nearer than the static hit.
        const auto n = static_cast<unsigned>(count);
        if (anyStatic) rtcIntersect1M(s.statics, &context.base, rays, n, sizeof(RTCRayHit));
        if (anyMover) rtcIntersect1M(s.movers, &context.base, rays, n, sizeof(RTCRayHit));
        for (std::size_t i = 0; i < count; ++i) {
            const RTCRayHit& r = rays[i];
            results[begin + i] =
                r.hit.geomID == RTC_INVALID_GEOMETRY_ID ? RaycastHit{} : HitOf(s.ColliderOf(r.hit), r);
        }
    }
}

// ------------------------------------------------------------------------------------------ lifetime

RayScene::RayScene() : _impl(std::make_unique<Impl>()) {}
RayScene::~RayScene() = default;

bool RayScene::Available() {
    return Device::Get() != nullptr;
}

std::uint64_t RayScene::StaticBuilds() const {
    return _impl->staticBuilds;
}

std::uint64_t RayScene::MoverUpdates() const {
    return _impl->moverUpdates;
}

} // namespace engine::physics_detail
