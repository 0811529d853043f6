#pragma once
// A layout file that cannot be built: names the file, the object (its path in
// the layout) and what is wrong, e.g.
//   assets/layouts/title.json: object 'CanvasMgr/TitleScreen/Play': Image.color: expected a colour like "#rrggbb", got 12

#include <stdexcept>
#include <string>

namespace engine {

class LayoutError : public std::runtime_error {
public:
    LayoutError(std::string file, std::string objectPath, const std::string& detail)
        : std::runtime_error(file + ": " + (objectPath.empty() ? std::string() : "object '" + objectPath + "': ") + detail),
          _file(std::move(file)), _object(std::move(objectPath)), _detail(detail) {}
    const std::string& file() const { return _file; }
    const std::string& objectPath() const { return _object; }
    const std::string& detail() const { return _detail; }

private:
    std::string _file, _object, _detail;
};

} // namespace engine
