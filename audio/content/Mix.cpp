/*
 * Keeps a volume factor per channel and category and multiplies each channel's factors into one
 * product for the mixer. SetValue and FadeTo only record a change; Update advances the fades,
 * rebuilds the products, sends the channels marked dirty and then clears the marks. Initialize
 * comes first, since it creates the entries the setters look up.
 */
#include "audio/content/Mix.h"

#include "audio/Mixer.h"

#include <stdexcept>

namespace Audio {

void Mix::Initialize(Pellix::Audio::Mixer& mixer) {
    _mixer = &mixer;
    _categories.clear();
    // Only the pairs listed here exist: SETTINGS on MASTER or VIDEO on MUSIC makes the setters
    // throw.
    _categories[Channel::MASTER].Values = {{MixCat::VIDEO, {}}, {MixCat::DEBUG, {}}};
    _categories[Channel::MUSIC].Values = {{MixCat::SETTINGS, {}}, {MixCat::DEBUG, {}}};
    _categories[Channel::SFX].Values = {{MixCat::SETTINGS, {}}, {MixCat::DEBUG, {}}};
}

MixValue* Mix::find(Channel ch, MixCat cat) {
    auto c = _categories.find(ch);
    if (c == _categories.end()) return nullptr;
    auto v = c->second.Values.find(cat);
    return v == c->second.Values.end() ? nullptr : &v->second;
}

const MixValue* Mix::find(Channel ch, MixCat cat) const {
    return const_cast<Mix*>(this)->find(ch, cat);
}

void Mix::SetValue(Channel ch, MixCat cat, float val) {
    MixValue* v = find(ch, cat);
    if (!v) throw std::out_of_range("this channel has no such mix category");
    v->_val = val;
    v->Dirty = true;
}

float Mix::GetValue(Channel ch, MixCat cat) const {
    const MixValue* v = find(ch, cat);
    if (!v) throw std::out_of_range("this channel has no such mix category");
    return v->_val;
}

void Mix::FadeTo(Channel ch, MixCat cat, float time, float val) {
    MixValue* v = find(ch, cat);
    if (!v) throw std::out_of_range("this channel has no such mix category");
    // Replaces a fade in progress. Starting from the current value avoids a jump: a fade from 1 to
    // 0 reversed at 0.4 climbs from 0.4.
    v->Fade = Pellix::Audio::Fade{};
    v->Fade.StartValue = v->_val;
    v->Fade.Value = v->_val;
    v->Fade.EndValue = val;
    v->Fade.Start = 0;
    v->Fade.End = time;
    v->Fade.CurTime = 0;
}

void Mix::Update(float dt) {
    for (auto& [ch, dict] : _categories) {
        // Restarts at 1 each frame, since multiplying into the last product would compound it: a
        // steady 0.5 would become 0.25.
        dict.Val = 1.0f;
        for (auto& [cat, v] : dict.Values) {
            if (!v.Fade.Done()) {
                v.Fade.Update(dt);
                v._val = v.Fade.Value;
                v.Dirty = true;
            }
            dict.Val *= v._val;
            if (v.Dirty) dict.Dirty = true;
        }
    }
    if (_mixer) {
        auto& master = _categories[Channel::MASTER];
        auto& sfx = _categories[Channel::SFX];
        auto& music = _categories[Channel::MUSIC];
        if (master.Dirty) _mixer->SetMasterVolume(master.Val);
        if (sfx.Dirty) _mixer->SetSfxVolume(sfx.Val);
        if (music.Dirty) _mixer->SetMusicVolume(music.Val);
    }
    for (auto& [ch, dict] : _categories) {
        dict.Dirty = false;
        for (auto& [cat, v] : dict.Values) v.Dirty = false;
    }
}

float Mix::ChannelValue(Channel ch) const {
    auto c = _categories.find(ch);
    // Before Initialize no channel exists, so this reports full volume.
    return c == _categories.end() ? 1.0f : c->second.Val;
}

} // namespace Audio
