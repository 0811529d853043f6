#pragma once
// A template (prefab): an object tree described in a layout file, copied into
// the scene at run time with World::instantiate. Templates are validated when
// their file is loaded, so a copy made later cannot fail on a bad layout.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

class Template {
public:
    Template(std::string name, std::string file, std::shared_ptr<const nlohmann::ordered_json> node)
        : _name(std::move(name)), _file(std::move(file)), _node(std::move(node)) {}
    const std::string& name() const { return _name; }
    const std::string& file() const { return _file; }
    const nlohmann::ordered_json& node() const { return *_node; }

private:
    friend class LayoutLibrary;
    std::string _name, _file;
    std::shared_ptr<const nlohmann::ordered_json> _node;
};

} // namespace engine
