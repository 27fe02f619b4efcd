#pragma once
// Readable names of C++ types for messages (any thread).
#include <string>
#include <typeinfo>

namespace engine {

// The demangled name, namespaces and template arguments included ("engine::PhysicsWorld").
std::string DemangledTypeName(const std::type_info& type);
// The same from a mangled name as type_info::name() gives it (the name itself when it does not demangle).
std::string DemangledTypeName(const char* mangledName);
// The class name alone, without namespaces or template arguments ("PhysicsWorld").
std::string ShortTypeName(const std::type_info& type);

} // namespace engine
