#pragma once
// The load requests of the game's sound assets, by value and by name.

#include "audio/Res.h"
#include "audio/content/Asset.h"
#include "engine/audio/ClipRequest.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Audio {

class Assets {
public:
    // Starts the load of the clip resource with the given name ("music_main_01").
    using Loader = std::function<Pellix::Audio::Res(const std::string& resource)>;

    // Without a loader, clips are decoded in the background from the packaged
    // sounds folder ("<assets>/sounds/<resource>.ogg").
    explicit Assets(Loader loader = {});

    void Load();
    void MakeStringMap();
    void Initialize() {
        Load();
        MakeStringMap();
    }

    const Pellix::Audio::Res& operator[](Asset a) const;
    // The request of the asset named name (upper case, "VO_TUTORIAL_HINT"), or null.
    Pellix::Audio::Res FromString(const std::string& name) const;
    // Blocks until the background loads have ended (tools and tests).
    void WaitForLoads();

private:
    Loader _loader;
    std::unique_ptr<engine::ClipLoader> _clipLoader;
    std::map<Asset, Pellix::Audio::Res> _requests;
    std::map<std::string, Pellix::Audio::Res> _stringMap;
};

} // namespace Audio
