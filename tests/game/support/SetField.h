/*
 * Sets one named field of a component by walking its fields with a visitor that reacts to a single
 * name. SetRef and SetFlag each build a fresh FieldSetter, fill in the name and one callback, and
 * pass it to VisitFields; the callback then writes through the reference the component hands over.
 * A name that matches no visited field of that kind changes nothing and reports nothing.
 */
#pragma once
// Test support: sets designer fields of components built in code, through their field visitor.
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace spine_test {

// Designer-set fields for objects built in code.
struct FieldSetter : engine::FieldVisitor {
    std::string name;
    std::function<void(engine::ObjectId&)> ref;
    std::function<void(float&)> number;
    std::function<void(bool&)> flag;
    void Value(std::string_view n, bool& v) override {
        // The callback is tested as well as the name, because SetRef leaves this one empty and
        // calling an empty std::function throws.
        if (n == name && flag) flag(v);
    }
    void Value(std::string_view, int&) override {}
    void Value(std::string_view n, float& v) override {
        if (n == name && number) number(v);
    }
    void Value(std::string_view, double&) override {}
    void Value(std::string_view, std::string&) override {}
    void Value(std::string_view, engine::Vector2&) override {}
    void Value(std::string_view, engine::Vector3&) override {}
    void Value(std::string_view, engine::Vector4&) override {}
    void Value(std::string_view, engine::Quaternion&) override {}
    void Value(std::string_view, engine::Color&) override {}
    void Value(std::string_view, engine::AnimationCurve&) override {}
    void Enum(std::string_view, int&, std::span<const engine::EnumEntry>) override {}
    void Reference(std::string_view n, engine::ObjectId& target, const engine::ReferenceType&) override {
        if (n == name && ref) ref(target);
    }
    void Asset(std::string_view, std::string&, std::shared_ptr<void>&, const engine::AssetType&) override {}
    void PrefabAsset(std::string_view, std::string&, std::shared_ptr<engine::Prefab>&) override {}
    bool BeginRecord(std::string_view) override { return false; }
    void EndRecord() override {}
    // Answers with the largest size_t value instead of the count passed in.
    std::size_t BeginArray(std::string_view, std::size_t) override { return static_cast<std::size_t>(-1); }
    void EndArray() override {}
};

inline void SetRef(engine::Component& c, const char* field, engine::Object& target) {
    FieldSetter f;
    f.name = field;
    // The field receives the target's id, not a pointer to it.
    f.ref = [&](engine::ObjectId& id) { id = target.Id(); };
    c.VisitFields(f);
}
inline void SetFlag(engine::Component& c, const char* field, bool value) {
    FieldSetter f;
    f.name = field;
    f.flag = [&](bool& v) { v = value; };
    c.VisitFields(f);
}

} // namespace spine_test
