/*
 * Generates the event enum from one macro list, which Events.cpp expands again for the names. The
 * order in the list fixes each event's number, and that number indexes both the name table and the
 * table of registered events.
 */
#pragma once
// The game's 39 audio events: the names all game code fires with Events::Play.

#include <optional>
#include <string_view>

namespace Audio {

#define TESRA_AUDIO_EVENTS(X)                                                                       \
    X(MAIN_MUSIC) X(COMPLETE_LEVEL_MUSIC) X(PLAY_MAIN_MUSIC) X(PLAY_COMPLETE_LEVEL_MUSIC)            \
    X(LEVEL_INTRO) X(LEVEL_OUTRO) X(LEVEL_OUTRO_FINALE) X(ENTER_AD) X(LEAVE_AD) X(GIFT_FLOURISH)     \
    X(GET_GIFT) X(POWERUP_LIGHTNING) X(POWERUP_LIGHTBULB) X(POWERUP_BOW) X(BUTTON_DOWN)              \
    X(BUTTON_POP_IN) X(SOFT_POP_IN) X(SHUFFLE) X(INCREMENT_LETTER) X(DECREMENT_LETTER)               \
    X(RESET_LETTER) X(INCORRECT_GUESS) X(REPEAT_GUESS) X(NO_GUESS) X(GET_GEM) X(GEM_LAND)           \
    X(GEM_LAND_AND_FILL) X(ACTIVATE_STAR) X(GET_STAR) X(BRAIN_POWER_FILL) X(GIFT_BAR_FILL)          \
    X(COIN_LAUNCH) X(COIN_LAND) X(PURCHASE_SUCCESS) X(BONUS_WORD) X(TUTORIAL_VO) X(WORD_COMBO)       \
    X(WORD_COMBO_SFX) X(WORD_COMBO_VO)

enum class Event : int {
#define TESRA_X(name) name,
    TESRA_AUDIO_EVENTS(TESRA_X)
#undef TESRA_X
};

// Must equal the length of the list, or the static_assert in Events.cpp fails; EventFromName uses
// it as its loop bound.
constexpr int kEventCount = 39;

std::string_view EventName(Event e);
std::optional<Event> EventFromName(std::string_view name);

} // namespace Audio
