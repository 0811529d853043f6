#pragma once
// Volume categories per channel, multiplied into the mixer's three controls:
// master = advertisements × developer switch; music and effects = the
// player's setting × developer switch.

#include "audio/Fade.h"

#include <map>

namespace Pellix::Audio {
class Mixer;
}

namespace Audio {

enum class Channel : int { MASTER = 0, MUSIC = 1, SFX = 2 };
enum class MixCat : int { VIDEO = 0, SETTINGS = 1, DEBUG = 2 };

struct MixValue {
    float _val = 1.0f;
    Pellix::Audio::Fade Fade;
    bool Dirty = true;
};

// One channel's categories, their product and whether any changed.
struct MixValueDict {
    std::map<MixCat, MixValue> Values;
    float Val = 1.0f;
    bool Dirty = true;
};

using MixCategoryDict = std::map<Channel, MixValueDict>;

class Mix {
public:
    // All six values 1.0, each marked changed.
    void Initialize(Pellix::Audio::Mixer& mixer);

    // Sets a value at once; a fade in progress on it takes over again next frame.
    void SetValue(Channel ch, MixCat cat, float val);
    float GetValue(Channel ch, MixCat cat) const;
    // Ramps a value from where it is to val over time seconds, from the next frame.
    void FadeTo(Channel ch, MixCat cat, float time, float val);
    void Update(float dt);

    // The channel's product as last computed by Update.
    float ChannelValue(Channel ch) const;

private:
    MixValue* find(Channel ch, MixCat cat);
    const MixValue* find(Channel ch, MixCat cat) const;

    Pellix::Audio::Mixer* _mixer = nullptr;
    MixCategoryDict _categories;
};

} // namespace Audio
