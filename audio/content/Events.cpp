/*
 * Registers what each audio event does and runs it when game code fires it. The static Play finds
 * the current Main, or drops the event if there is none, and PlayEvent passes a copy of the
 * parameters to the components in the event's slot. Some components play a fixed clip; others are
 * delegates that read parameters, pick a clip or fire further events. The letter scale, current
 * music and recent voice lines persist between plays. Initialize must run first, with the assets
 * already loaded.
 */
#include "audio/content/Events.h"

#include "audio/ClockSeed.h"
#include "audio/PlaylistMgr.h"
#include "audio/SfxPlayer.h"
#include "audio/VoPlayer.h"
#include "audio/content/Assets.h"
#include "audio/content/Main.h"

#include <algorithm>
#include <stdexcept>

namespace Audio {

using namespace Pellix::Audio;
using N = Note;

namespace {
constexpr std::string_view kEventNames[] = {
#define TESRA_X(name) #name,
    TESRA_AUDIO_EVENTS(TESRA_X)
#undef TESRA_X
};
static_assert(std::size(kEventNames) == kEventCount, "the game has 39 audio events");

// Returns the base pointer type so that different components fit in one braced list.
template <class T, class... A>
std::shared_ptr<IEventComponent> make(A&&... a) {
    return std::make_shared<T>(std::forward<A>(a)...);
}
} // namespace

std::string_view EventName(Event e) {
    return kEventNames[static_cast<int>(e)];
}

std::optional<Event> EventFromName(std::string_view name) {
    for (int i = 0; i < kEventCount; ++i)
        if (kEventNames[i] == name) return static_cast<Event>(i);
    return std::nullopt;
}

const std::array<std::vector<Asset>, 6>& Events::ComboTiers() {
    using A = Asset;
    static const std::array<std::vector<Asset>, 6> tiers = {{
        {A::VO_L1_GOOD, A::VO_L1_GOOD_JOB, A::VO_L1_NICE},
        {A::VO_L2_AWESOME, A::VO_L2_GREAT, A::VO_L2_IMPRESSIVE},
        {A::VO_L3_MARVELOUS, A::VO_L3_WELL_DONE, A::VO_L3_WOW},
        {A::VO_L4_AMAZING, A::VO_L4_AWESOME, A::VO_L4_FABULOUS},
        {A::VO_L5_BEAUTIFUL, A::VO_L5_INCREDIBLE, A::VO_L5_OUTSTANDING, A::VO_L5_STUNNING, A::VO_L5_WONDERFUL},
        {A::VO_L6_ASTOUNDING, A::VO_L6_EXCEPTIONAL, A::VO_L6_EXQUISITE, A::VO_L6_EXTRAORDINARY, A::VO_L6_PERFECT,
         A::VO_L6_PHENOMENAL, A::VO_L6_SPECTACULAR, A::VO_L6_UNBELIEVABLE},
    }};
    return tiers;
}

Events::Events()
    : _rand(ClockSeed()),
      _letterScale({N::C4_NATURAL, N::D4_NATURAL, N::E4_NATURAL, N::F4_NATURAL, N::G4_NATURAL, N::A4_NATURAL,
                    N::C5_NATURAL}) {}

void Events::Play(Event e) {
    if (Main* m = Main::Current()) m->Events.PlayEvent(e, nullptr);
}

void Events::Play(Event e, const Params& p) {
    if (Main* m = Main::Current()) m->Events.PlayEvent(e, &p);
}

void Events::PlayEvent(Event e, const Params* p) {
    auto& ev = _events[static_cast<size_t>(e)];
    if (!ev || !_am) return;
    Params params = p ? *p : Params{};
    ev->PlayEvent(params, _am->MgrState);
}

// Unlike PlayEvent, which ignores an empty slot, this throws, because it has to return a
// reference.
AudioEvent& Events::operator[](Event e) {
    auto& ev = _events[static_cast<size_t>(e)];
    if (!ev) throw std::logic_error("audio events are not initialised");
    return *ev;
}

void Events::Update(float dt) {
    for (auto& e : _events)
        if (e) e->Update(dt);
}

const std::vector<Asset>& Events::RecentVoiceLines(int tier) const {
    static const std::vector<Asset> none;
    auto it = _recentVoiceLines.find(std::to_string(tier));
    return it == _recentVoiceLines.end() ? none : it->second;
}

void Events::add(Event e, EventComponents components) {
    _events[static_cast<size_t>(e)] = std::make_unique<AudioEvent>(std::move(components));
}

// Only odd combos speak: 1 gives tier 0, 3 gives tier 1, and 11 or more the last tier, 5. A
// missing, negative or even combo stays silent.
void Events::playComboVoiceLine(const Params& ep) {
    auto combo = ep.GetInt("combo");
    if (!combo || *combo < 0 || *combo % 2 == 0) return;
    const int tier = std::min(*combo / 2, 5);
    const auto& lines = ComboTiers()[static_cast<size_t>(tier)];
    auto& recent = _recentVoiceLines[std::to_string(tier)];
    std::vector<Asset> candidates;
    for (Asset a : lines)
        if (std::find(recent.begin(), recent.end(), a) == recent.end()) candidates.push_back(a);
    if (candidates.empty()) {  // cannot happen while rounds clear in time; start a fresh round
        recent.clear();
        candidates = lines;
    }
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    Asset line = candidates[pick(_rand)];
    // Clearing before the push makes the new round start with the line just chosen, so it cannot
    // come twice in a row. With lines A, B and C: after A and B only C is left, the list is
    // cleared and then holds C, and the next pick is A or B.
    if (recent.size() == lines.size() - 1) recent.clear();
    recent.push_back(line);
    _am->VoPlayer.Play(_am->Assets[line], -3, 1.0f);
}

// Each add fills one slot, replacing what it held. The delegates capture this, so the object must
// keep its address afterwards.
void Events::Initialize(Main* am, Assets& assets) {
    _am = am;
    auto& A = assets;
    using E = Event;
    // The request is taken here, at registration, so Load must have run; sfx below looks its asset
    // up at each play instead.
    auto play = [&](Asset a, int db, bool asMusic = false) {
        return make<Pellix::Audio::Play>(A[a], db, std::nullopt, asMusic);
    };
    auto func = [](Func::Delegate d) { return make<Func>(std::move(d)); };
    // Firing the music that is already current does nothing, so its playlist is not started again.
    // Firing a PLAY_ event directly skips this check and leaves _currentMusic as it was.
    auto music = [this](Event which, Event playlist) {
        return [this, which, playlist](EventParams& ep, AudioEvent&, MgrState&) {
            if (_currentMusic == which) return;
            _currentMusic = which;
            PlayEvent(playlist, &ep);
        };
    };
    auto sfx = [this](Asset a, int db, std::optional<float> pitch) {
        _am->SfxPlayer.Play(_am->Assets[a], db, pitch, false);
    };

    add(E::MAIN_MUSIC, {func(music(E::MAIN_MUSIC, E::PLAY_MAIN_MUSIC))});
    add(E::COMPLETE_LEVEL_MUSIC, {func(music(E::COMPLETE_LEVEL_MUSIC, E::PLAY_COMPLETE_LEVEL_MUSIC))});
    add(E::PLAY_MAIN_MUSIC, {make<Playlist>(std::make_shared<RequestList>(RequestList{
                                {A[Asset::MUSIC_MAIN_01], -12, 1, 1, false},
                                {A[Asset::MUSIC_MAIN_02], -12, 1, 1, false}}))});
    add(E::PLAY_COMPLETE_LEVEL_MUSIC, {make<Playlist>(std::make_shared<RequestList>(RequestList{
                                          {A[Asset::MUSIC_COMPLETE_LEVEL], -16, 1, 1, false}}))});
    add(E::LEVEL_INTRO, {play(Asset::LEVEL_INTRO, -4, true)});
    add(E::LEVEL_OUTRO, {play(Asset::LEVEL_OUTRO, -4, true),
                         make<AudioEvents>(std::make_shared<EventList>(*this, std::vector{E::COMPLETE_LEVEL_MUSIC}))});
    add(E::LEVEL_OUTRO_FINALE, {play(Asset::LEVEL_OUTRO_FINALE, -12)});
    add(E::ENTER_AD, {func([this](EventParams&, AudioEvent&, MgrState&) {
            _am->Mix.FadeTo(Channel::MASTER, MixCat::VIDEO, 0.25f, 0.0f);
        })});
    add(E::LEAVE_AD, {func([this](EventParams&, AudioEvent&, MgrState&) {
            _am->Mix.FadeTo(Channel::MASTER, MixCat::VIDEO, 0.25f, 1.0f);
        })});
    add(E::GIFT_FLOURISH, {play(Asset::GIFT_FLOURISH, -6)});
    add(E::GET_GIFT, {play(Asset::GIFT_GET, -3)});
    add(E::POWERUP_LIGHTNING, {play(Asset::POWERUP_LIGHTNING, -6)});
    add(E::POWERUP_LIGHTBULB, {play(Asset::POWERUP_LIGHTBULB, -4)});
    add(E::POWERUP_BOW, {play(Asset::POWERUP_BOW, -6)});
    add(E::BUTTON_DOWN, {play(Asset::BUTTON_DOWN, -12)});
    add(E::BUTTON_POP_IN, {play(Asset::BUTTON_POP_IN, -9)});
    add(E::SOFT_POP_IN, {play(Asset::SOFT_POP_IN, -12)});
    // Reuses the gift bar clip, 5 dB below the GIFT_BAR_FILL event.
    add(E::SHUFFLE, {play(Asset::GIFT_BAR_FILL, -14)});

    // The first three letters sound C4, D4 and E4, at pitches 1.0, about 1.12 and about 1.26.
    // After C4, D4 and one decrement, which repeats D4, the next increment plays D4 again.
    add(E::INCREMENT_LETTER, {make<SetHold>(0.0f), func([this, sfx](EventParams&, AudioEvent&, MgrState&) {
            _letterScale.SetInc(1, false);
            float pitch = _letterScale.GetNextPitch();
            // CurrentIdx is read after the step, so on a straight rise it equals the number of
            // letters: 2 after two, at most 7.
            _highestLetter = std::max(_highestLetter, _letterScale.CurrentIdx());
            sfx(Asset::SELECT_LETTER, -10, pitch);
        })});
    add(E::DECREMENT_LETTER, {make<SetHold>(0.0f), func([this, sfx](EventParams&, AudioEvent&, MgrState&) {
            _letterScale.SetInc(-1, false);
            float pitch = _letterScale.GetNextPitch();
            sfx(Asset::DESELECT_LETTER, -12, pitch);
        })});
    add(E::RESET_LETTER, {make<SetHold>(0.0f), func([this](EventParams& ep, AudioEvent&, MgrState&) {
            // These sounds must fire before the reset, since DECREMENT_LETTER uses the scale
            // position. Count 1 plays the falling note only if the position had reached 2; a
            // missing count, or one other than 1 or 2, is silent.
            if (auto count = ep.GetInt("count")) {
                if (*count == 2)
                    PlayEvent(E::NO_GUESS, nullptr);
                else if (*count == 1)
                    PlayEvent(_highestLetter >= 2 ? E::DECREMENT_LETTER : E::NO_GUESS, nullptr);
            }
            // Also returns the step to +1; a leftover -1 would make the next increment a change of
            // direction and start the word on D4.
            _letterScale.Reset();
            _highestLetter = 0;
        })});

    add(E::INCORRECT_GUESS, {play(Asset::INCORRECT_GUESS, -6)});
    add(E::REPEAT_GUESS, {play(Asset::REPEAT_GUESS, -12)});
    add(E::NO_GUESS, {play(Asset::NO_GUESS, -16)});
    add(E::GET_GEM, {play(Asset::GET_GEM, -9)});
    add(E::GEM_LAND, {play(Asset::GEM_LAND, -6)});
    add(E::GEM_LAND_AND_FILL, {func([this](EventParams&, AudioEvent&, MgrState&) {
            PlayEvent(E::GEM_LAND, nullptr);
            PlayEvent(E::GIFT_BAR_FILL, Params{}.Set("wait", 0.1f));
        })});
    // Builds a delegate for a set of three clips. The star parameter counts from 0: 0 picks the
    // first clip, 2 the third, and values outside are clamped; without it nothing plays.
    auto star = [sfx](std::array<Asset, 3> clips) {
        return [sfx, clips](EventParams& ep, AudioEvent&, MgrState&) {
            auto s = ep.GetInt("star");
            if (!s) return;
            sfx(clips[static_cast<size_t>(std::clamp(*s, 0, 2))], -6, std::nullopt);
        };
    };
    add(E::ACTIVATE_STAR,
        {func(star({Asset::ACTIVATE_STAR_01, Asset::ACTIVATE_STAR_02, Asset::ACTIVATE_STAR_03}))});
    add(E::GET_STAR, {func(star({Asset::GET_STAR_01, Asset::GET_STAR_02, Asset::GET_STAR_03}))});
    add(E::BRAIN_POWER_FILL, {play(Asset::BRAIN_POWER_FILL, -3)});
    add(E::GIFT_BAR_FILL, {play(Asset::GIFT_BAR_FILL, -9)});
    add(E::COIN_LAUNCH, {play(Asset::COIN_LAUNCH, -6)});
    add(E::COIN_LAND, {make<PlayRandom>(std::vector<Res>{A[Asset::COIN_LAND_01], A[Asset::COIN_LAND_02],
                                                          A[Asset::COIN_LAND_03], A[Asset::COIN_LAND_04]},
                                         -12)});
    add(E::PURCHASE_SUCCESS, {func([sfx](EventParams& ep, AudioEvent&, MgrState&) {
            auto price = ep.GetFloat("price");
            if (!price) return;
            // The limits are exclusive: 4.99 gives MATCH_WORD_01, 5 gives MATCH_WORD_03, 20 gives
            // MATCH_WORD_05, and 50 or more MATCH_WORD_06.
            Asset a = *price < 5    ? Asset::MATCH_WORD_01
                      : *price < 20 ? Asset::MATCH_WORD_03
                      : *price < 50 ? Asset::MATCH_WORD_05
                                    : Asset::MATCH_WORD_06;
            sfx(a, -12, std::nullopt);
        })});
    add(E::BONUS_WORD, {play(Asset::BONUS_WORD, -3)});
    add(E::TUTORIAL_VO, {func([this](EventParams& ep, AudioEvent&, MgrState&) {
            auto name = ep.GetString("asset");
            if (!name) return;
            // The name is looked up at play time and must match exactly; an unknown one gives null
            // and plays nothing.
            if (Res r = _am->Assets.FromString(*name)) _am->VoPlayer.Play(r, -8, 1.0f);
        })});
    add(E::WORD_COMBO, {make<AudioEvents>(std::make_shared<EventList>(
                           *this, std::vector{E::WORD_COMBO_SFX, E::WORD_COMBO_VO}))});
    add(E::WORD_COMBO_SFX, {func([sfx](EventParams& ep, AudioEvent&, MgrState&) {
            auto combo = ep.GetInt("combo");
            if (!combo) return;
            static constexpr Asset kMatch[] = {Asset::MATCH_WORD_01, Asset::MATCH_WORD_02, Asset::MATCH_WORD_03,
                                               Asset::MATCH_WORD_04, Asset::MATCH_WORD_05, Asset::MATCH_WORD_06};
            // Combo 0 or below gives MATCH_WORD_01, 5 and above MATCH_WORD_06; unlike the voice
            // lines, even combos sound too.
            sfx(kMatch[std::clamp(*combo, 0, 5)], -14, std::nullopt);
        })});
    add(E::WORD_COMBO_VO, {func([this](EventParams& ep, AudioEvent&, MgrState&) { playComboVoiceLine(ep); })});
}

std::vector<AudioEvent*> EventList::Get() const {
    std::vector<AudioEvent*> out;
    out.reserve(_events.size());
    // Looked up on each call, so a list may name events registered after it, as WORD_COMBO does; a
    // slot still empty makes operator[] throw. The pointers hold until add replaces the slot.
    for (Event e : _events) out.push_back(&(*_table)[e]);
    return out;
}

} // namespace Audio
