/*
 * Runs one deck: Reset sets the clip and lays out both fades, Play starts it, and each Update
 * advances the fades and sets the volume, stopping the source once the fade-out is done.
 */
#include "audio/Track.h"

#include "audio/Util.h"
#include "core/Log.h"

namespace Pellix::Audio {

Track::Track(engine::AudioSource* src) : source(src) {
    if (source) source->stop();
}

void Track::Reset(const PlayRequest& request) {
    if (!IsLoaded(request.res)) {
        Pellix::Log::Warning("PlayRequest clip was not loaded");
        return;
    }
    auto clip = request.res->clip();
    const float length = static_cast<float>(clip->length());
    source->stop();
    source->setClip(clip);
    source->setVolume(0);
    fadeIn = Fade{};
    fadeIn.StartValue = 0;
    fadeIn.EndValue = 1;
    fadeIn.Start = 0;
    fadeIn.End = request.fadeIn;
    fadeOut = Fade{};
    fadeOut.StartValue = 1;
    fadeOut.EndValue = 0;
    // Update multiplies both fade values, so 1 leaves the fade-in unaffected.
    fadeOut.Value = 1;
    fadeOut.Start = length - request.fadeOut;
    fadeOut.End = length;
    fadeOutNotified = false;
    volume = request.volume;
}

void Track::Play() {
    if (source && source->clip()) source->play();
}

void Track::StartFadeOut(float time) {
    fadeOut.Start = fadeOut.CurTime;
    fadeOut.End = fadeOut.CurTime + time;
}

void Track::Update(float dt) {
    fadeIn.Update(dt);
    fadeOut.Update(dt);
    // Adding decibels multiplies gains: fades of 0.5 and 1 give about -6 dB, and with volume -12
    // the source gets -18 dB, a gain of about 0.126.
    source->setVolume(Util::DecibelsToPercentage(volume + Util::PercentageToDecibels(fadeIn.Value * fadeOut.Value)));
    if (fadeOut.Done()) source->stop();
}

bool Track::HasFinished() const {
    return fadeOut.Done() && !source->isPlaying();
}

bool Track::IsFadingOut() const {
    return !fadeOut.Done() && fadeOut.CurTime > fadeOut.Start;
}

} // namespace Pellix::Audio
