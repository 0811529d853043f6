/*
 * Builds a tree of volume groups from JSON and answers lookups on it. Parsing creates the groups
 * in listed order, then ties exposed parameter names to them; setting a parameter later just
 * writes its group's decibels. Nothing is cached, so a gain query walks up the parents and sees
 * the latest volumes.
 */
#include "engine/audio/AudioMixer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string name, AudioMixerGroup* parent)
    : _name(std::move(name)), _parent(parent) {
    // The path is fixed here from the parent's finished path, so the parent must exist first.
    _path = parent ? parent->path() + "/" + _name : _name;
}

float AudioMixerGroup::dbToGain(float db) {
    // Written as a negated comparison so that NaN also gives silence. Above the limit, -20 dB
    // gives 10^(-20/20) = 0.1.
    if (!(db > -80.0f)) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float AudioMixerGroup::effectiveGain() const {
    float g = 1.0f;
    // Decibels add up along the chain, so linear gains multiply: -20 dB under a parent at -20 dB
    // gives 0.1 × 0.1 = 0.01. One closed ancestor silences the whole branch.
    for (const AudioMixerGroup* p = this; p; p = p->_parent) g *= dbToGain(p->_volumeDb);
    return g;
}

std::unique_ptr<AudioMixer> AudioMixer::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), file.stem().string());
}

std::unique_ptr<AudioMixer> AudioMixer::parse(const std::string& text, std::string name) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("groups") || !j["groups"].is_array())
        throw std::runtime_error("audio mixer " + name + ": malformed description");
    auto m = std::make_unique<AudioMixer>();
    m->_name = std::move(name);
    for (const auto& g : j["groups"]) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string())
            throw std::runtime_error("audio mixer " + m->_name + ": a group without a name");
        AudioMixerGroup* parent = nullptr;
        if (g.contains("parent")) {
            // The lookup sees only groups already added, so a parent listed later, or a group
            // naming itself, is rejected. That also rules out cycles, which effectiveGain relies
            // on to finish.
            if (!g["parent"].is_string() || !(parent = m->group(g["parent"].get<std::string>())))
                throw std::runtime_error("audio mixer " + m->_name + ": unknown parent of " +
                                         g["name"].get<std::string>());
        }
        auto grp = std::make_unique<AudioMixerGroup>(g["name"].get<std::string>(), parent);
        if (g.contains("volume") && g["volume"].is_number()) grp->setVolumeDb(g["volume"].get<float>());
        // Each group is a separate allocation, so the raw pointers held by children and exposed
        // parameters survive the vector's growth.
        m->_groups.push_back(std::move(grp));
    }
    if (j.contains("exposed")) {
        if (!j["exposed"].is_object())
            throw std::runtime_error("audio mixer " + m->_name + ": malformed exposed parameters");
        for (auto& [param, target] : j["exposed"].items()) {
            AudioMixerGroup* grp = target.is_string() ? m->group(target.get<std::string>()) : nullptr;
            if (!grp) throw std::runtime_error("audio mixer " + m->_name + ": parameter " + param + " drives no group");
            m->_exposed[param] = grp;
        }
    }
    return m;
}

std::vector<AudioMixerGroup*> AudioMixer::findMatchingGroups(const std::string& subPath) const {
    std::vector<AudioMixerGroup*> out;
    // A plain substring test: "Master" also finds "Master/SfxBus", and an empty string finds every
    // group.
    for (const auto& g : _groups)
        if (g->path().find(subPath) != std::string::npos) out.push_back(g.get());
    return out;
}

// With duplicate names the first one listed wins, for parents and exposed parameters too.
AudioMixerGroup* AudioMixer::group(const std::string& name) const {
    for (const auto& g : _groups)
        if (g->name() == name) return g.get();
    return nullptr;
}

bool AudioMixer::setFloat(const std::string& param, float db) {
    auto it = _exposed.find(param);
    if (it == _exposed.end()) return false;
    it->second->setVolumeDb(db);
    return true;
}

bool AudioMixer::getFloat(const std::string& param, float& db) const {
    auto it = _exposed.find(param);
    if (it == _exposed.end()) return false;
    db = it->second->volumeDb();
    return true;
}

} // namespace engine
