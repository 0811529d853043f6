#pragma once
// The game's 78 sound assets (the last three: tutorial lines of our own). Each is the clip resource named after the value
// in lower case: MUSIC_MAIN_01 is "sounds/music_main_01.ogg".

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Audio {

#define TESRA_AUDIO_ASSETS(X)                                                                        \
    X(MUSIC_MAIN_01) X(MUSIC_MAIN_02) X(MUSIC_COMPLETE_LEVEL) X(LEVEL_INTRO) X(LEVEL_OUTRO)           \
    X(LEVEL_OUTRO_FINALE) X(GIFT_FLOURISH) X(GIFT_GET) X(POWERUP_LIGHTNING) X(POWERUP_LIGHTBULB)      \
    X(POWERUP_BOW) X(BUTTON_DOWN) X(BUTTON_POP_IN) X(SOFT_POP_IN) X(SELECT_LETTER)                    \
    X(DESELECT_LETTER) X(BRAIN_POWER_FILL) X(GIFT_BAR_FILL) X(COIN_LAUNCH) X(COIN_LAND_01)            \
    X(COIN_LAND_02) X(COIN_LAND_03) X(COIN_LAND_04) X(BONUS_WORD) X(INCORRECT_GUESS)                  \
    X(REPEAT_GUESS) X(NO_GUESS) X(GET_GEM) X(GEM_LAND) X(ACTIVATE_STAR_01) X(ACTIVATE_STAR_02)        \
    X(ACTIVATE_STAR_03) X(GET_STAR_01) X(GET_STAR_02) X(GET_STAR_03) X(MATCH_WORD_01)                 \
    X(MATCH_WORD_02) X(MATCH_WORD_03) X(MATCH_WORD_04) X(MATCH_WORD_05) X(MATCH_WORD_06)              \
    X(VO_TUTORIAL_WORD_TIP) X(VO_TUTORIAL_WORD_PIT) X(VO_TUTORIAL_LIGHTNING) X(VO_TUTORIAL_BULLSEYE)  \
    X(VO_TUTORIAL_BONUS_WORD) X(VO_TUTORIAL_ADS) X(VO_TUTORIAL_HINT) X(VO_TUTORIAL_SHUFFLE)           \
    X(VO_TUTORIAL_TILE) X(VO_L1_GOOD_JOB) X(VO_L1_GOOD) X(VO_L1_NICE) X(VO_L2_AWESOME) X(VO_L2_GREAT) \
    X(VO_L2_IMPRESSIVE) X(VO_L3_MARVELOUS) X(VO_L3_WELL_DONE) X(VO_L3_WOW) X(VO_L4_AMAZING)           \
    X(VO_L4_AWESOME) X(VO_L4_FABULOUS) X(VO_L5_BEAUTIFUL) X(VO_L5_INCREDIBLE) X(VO_L5_OUTSTANDING)    \
    X(VO_L5_STUNNING) X(VO_L5_WONDERFUL) X(VO_L6_ASTOUNDING) X(VO_L6_EXCEPTIONAL) X(VO_L6_EXQUISITE)  \
    X(VO_L6_EXTRAORDINARY) X(VO_L6_PERFECT) X(VO_L6_PHENOMENAL) X(VO_L6_SPECTACULAR)                  \
    X(VO_L6_UNBELIEVABLE) X(VO_TUTORIAL_NEXT) X(VO_TUTORIAL_DAILY) X(VO_TUTORIAL_GEMS)

enum class Asset : int {
#define TESRA_X(name) name,
    TESRA_AUDIO_ASSETS(TESRA_X)
#undef TESRA_X
};

constexpr int kAssetCount = 78;

// The value's name as written above ("MUSIC_MAIN_01").
std::string_view AssetName(Asset a);
// The clip resource name: the value's name in lower case ("music_main_01").
std::string AssetResourceName(Asset a);
std::optional<Asset> AssetFromName(std::string_view name);
const std::array<Asset, kAssetCount>& AllAssets();

} // namespace Audio
