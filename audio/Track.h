#pragma once
// One music deck: a source with a fade-in at the start of its clip and a
// fade-out at its end (or earlier, when asked), at a level in decibels.

#include "audio/Fade.h"
#include "audio/PlayRequest.h"
#include "engine/audio/AudioSource.h"

namespace Pellix::Audio {

class Track {
public:
    explicit Track(engine::AudioSource* src);  // stops the source

    engine::AudioSource* source;
    Fade fadeIn;
    Fade fadeOut;
    float volume = -12;  // dB
    bool fadeOutNotified = false;

    void Reset(const PlayRequest& request);
    void Play();
    void StartFadeOut(float time);
    void Update(float dt);
    bool HasFinished() const;
    bool IsFadingOut() const;
};

} // namespace Pellix::Audio
