#pragma once
// The one exception of asset loading: a malformed or inconsistent designer file. Its message names the
// file (relative to the assets folder), the JSON path inside it (like objects[2].components[0]._speed)
// and what was expected, so the designer can fix it without a debugger.
#include <stdexcept>
#include <string>

namespace engine {

class AssetError : public std::runtime_error {
public:
    // jsonPath may be empty (a problem with the file as a whole: missing, not JSON).
    AssetError(std::string file, std::string jsonPath, std::string problem);

    const std::string& File() const { return _file; }
    const std::string& JsonPath() const { return _jsonPath; }
    const std::string& Problem() const { return _problem; }

private:
    std::string _file;
    std::string _jsonPath;
    std::string _problem;
};

} // namespace engine
