/*
 * Makes readable type names from the mangled ones, each function building on the one before it.
 */
#include "platform/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string DemangledTypeName(const char* mangledName) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so std::free has to release it.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangledName);
}

std::string DemangledTypeName(const std::type_info& type) {
    return DemangledTypeName(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
    std::string name = DemangledTypeName(type);
    // Template arguments go first: in "a::B<c::D>" the last "::" is inside the brackets.
    if (const auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

} // namespace engine
