#pragma once
// Internal to platform/assets: the FieldVisitor that fills designer fields from a JSON object and
// reports every mismatch as an AssetError with the file and the JSON path.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetsInternal.h"
#include "platform/scene/Fields.h"

namespace engine {
class GameObject;
}

namespace engine::assets {

// The JSON path of the object a reader reads, built as text only for a message.
struct BasePath {
    const PathArena* arena = nullptr; // null: the document itself
    PathArena::Id id = PathArena::Root;
    std::string Text() const { return arena ? arena->Text(id) : std::string(); }
};

// Where reference paths of one asset start.
struct ReferenceRoots {
    bool isScene = false;
    GameObject* root = nullptr;     // prefab: "" is this object
    std::vector<GameObject*> roots; // scene: the first name picks one of these
};

class JsonFieldReader final : public FieldVisitor {
public:
    explicit JsonFieldReader(std::shared_ptr<AssetDatabase::Impl> db = nullptr) : _db(std::move(db)) {}
    void SetDatabase(std::shared_ptr<AssetDatabase::Impl> db) { _db = std::move(db); }

    // Reads `object` through visit(*this), then fails on keys nobody asked for (except `reserved`).
    // refs is null where references make no sense (data assets). what names the thing for messages.
    // Anything else the visit raises becomes an AssetError at the field being read.
    template <class F>
    void Read(const Json& object, const std::string& file, BasePath basePath, const ReferenceRoots* refs,
              std::string_view what, std::initializer_list<std::string_view> reserved, F&& visit) {
        Begin(object, file, basePath, refs, what, reserved);
        try {
            visit(static_cast<FieldVisitor&>(*this));
        } catch (const AssetError&) {
            throw;
        } catch (const std::exception& e) {
            Unexpected(e);
        }
        Finish();
    }

    void Value(std::string_view name, bool& v) override;
    void Value(std::string_view name, int& v) override;
    void Value(std::string_view name, float& v) override;
    void Value(std::string_view name, double& v) override;
    void Value(std::string_view name, std::string& v) override;
    void Value(std::string_view name, Vector2& v) override;
    void Value(std::string_view name, Vector3& v) override;
    void Value(std::string_view name, Vector4& v) override;
    void Value(std::string_view name, Quaternion& v) override;
    void Value(std::string_view name, Color& v) override;
    void Value(std::string_view name, AnimationCurve& v) override;
    void Enum(std::string_view name, int& v, std::span<const EnumEntry> entries) override;
    void Reference(std::string_view name, ObjectId& target, const ReferenceType& type) override;
    void Asset(std::string_view name, std::string& path, std::shared_ptr<void>& asset,
               const AssetType& type) override;
    void PrefabAsset(std::string_view name, std::string& path, std::shared_ptr<Prefab>& prefab) override;
    bool BeginRecord(std::string_view name) override;
    void EndRecord() override;
    std::size_t BeginArray(std::string_view name, std::size_t currentSize) override;
    void EndArray() override;
    void CheckRange(std::string_view name, double value, const FieldRange& range,
                    std::ptrdiff_t element) override;

private:
    struct Step {
        std::string_view key;
        std::size_t index = 0;
        enum Kind { None, Key, Index } kind = None;
    };
    struct Frame {
        const Json* node;
        bool isArray;
        std::size_t next;          // next array element
        std::size_t consumedStart; // this frame's share of _consumed
        Step step;                 // how the parent reached it
    };

    void Begin(const Json& object, const std::string& file, BasePath basePath, const ReferenceRoots* refs,
               std::string_view what, std::initializer_list<std::string_view> reserved);
    [[noreturn]] void Unexpected(const std::exception& e) const;
    void Finish();
    const Json* Take(std::string_view name, Step& leaf);
    float FiniteFloat(const Json& j, const Step& leaf, std::string_view expected) const;
    void CheckUnknownKeys(const Frame& frame, std::string_view what) const;
    std::string PathOf(const Step& leaf) const;
    [[noreturn]] void Fail(const Step& leaf, std::string problem) const;
    void ReadNumbers(const Json& j, const Step& leaf, float* out, std::size_t n,
                     std::string_view expected) const;
    GameObject* ResolvePath(const std::string& path) const;

    std::shared_ptr<AssetDatabase::Impl> _db;
    const std::string* _file = nullptr;
    BasePath _basePath;
    Step _lastLeaf;          // the value read last (range checks name it)
    bool _lastFound = false; // whether the file set it
    std::string_view _what;
    const ReferenceRoots* _refs = nullptr;
    std::vector<Frame> _frames;
    std::vector<const Json*> _consumed;
};

} // namespace engine::assets
