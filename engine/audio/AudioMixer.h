#pragma once
// A mixer: a tree of groups (buses), each with a volume in decibels, and
// named parameters exposed to the game that drive those volumes.
//
// The description is a JSON file:
//   { "groups":  [ {"name": "Master"}, {"name": "SfxBus", "parent": "Master"}, ... ],
//     "exposed": { "MasterVolume": "Master", "SfxVolume": "SfxBus", ... } }
// Groups are listed parents first. A group's path is its ancestors' names and
// its own joined by "/" ("Master/SfxBus").

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, AudioMixerGroup* parent);

    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    AudioMixerGroup* parent() const { return _parent; }

    float volumeDb() const { return _volumeDb; }
    void setVolumeDb(float db) { _volumeDb = db; }
    // The linear gain this group and its ancestors apply. A fader at -80 dB or
    // below is closed: it passes nothing.
    float effectiveGain() const;

    static float dbToGain(float db);

private:
    std::string _name;
    std::string _path;
    AudioMixerGroup* _parent;
    float _volumeDb = 0.0f;
};

class AudioMixer {
public:
    // Reads a description file. nullptr when the file does not exist; throws
    // std::runtime_error when it exists but is malformed.
    static std::unique_ptr<AudioMixer> load(const std::filesystem::path& file);
    // Builds from the JSON text of a description (throws std::runtime_error).
    static std::unique_ptr<AudioMixer> parse(const std::string& json, std::string name);

    const std::string& name() const { return _name; }
    // The groups whose path contains subPath, in declaration order.
    std::vector<AudioMixerGroup*> findMatchingGroups(const std::string& subPath) const;
    AudioMixerGroup* group(const std::string& name) const;

    // Exposed parameters, in decibels. False when the name is not exposed.
    bool setFloat(const std::string& param, float db);
    bool getFloat(const std::string& param, float& db) const;

private:
    std::string _name;
    std::vector<std::unique_ptr<AudioMixerGroup>> _groups;
    std::map<std::string, AudioMixerGroup*> _exposed;
};

} // namespace engine
