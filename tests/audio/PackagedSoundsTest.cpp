// The packaged sounds: every asset is there, decodes, and sits at a sane level.
#include "audio/content/Assets.h"
#include "engine/storage/Storage.h"

#include <gtest/gtest.h>

#include <cmath>

using Audio::Asset;

TEST(PackagedSounds, AllSeventyFiveAssetsDecodeUnclippedAndNamesMapBothWays) {
    Audio::Assets assets;
    assets.Initialize();
    assets.WaitForLoads();
    int music = 0;
    for (Asset a : Audio::AllAssets()) {
        const std::string name = Audio::AssetResourceName(a);
        SCOPED_TRACE(name);
        const auto& res = assets[a];
        ASSERT_TRUE(res && res->isLoaded()) << (res ? res->error() : "no request");
        EXPECT_EQ(assets.FromString(std::string(Audio::AssetName(a))), res);
        auto clip = res->clip();
        EXPECT_EQ(clip->channels(), 1);
        int peak = 0;
        double sum = 0;
        for (int16_t s : clip->samples()) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            sum += static_cast<double>(s) * s;
        }
        double peakDb = 20 * std::log10(peak / 32768.0);
        double rmsDb = 20 * std::log10(std::sqrt(sum / static_cast<double>(clip->samples().size())) / 32768.0);
        EXPECT_LT(peakDb, -1.0);   // headroom: nothing at full scale
        EXPECT_GT(peakDb, -8.0);   // and nothing near silent
        EXPECT_GT(rmsDb, -30.0);
        if (name.rfind("music_", 0) == 0) {
            ++music;
            EXPECT_GT(clip->length(), 8.0);
        }
    }
    EXPECT_EQ(music, 3);
    EXPECT_EQ(assets.FromString("music_main_01"), nullptr);  // names are upper case
    EXPECT_EQ(Audio::AssetResourceName(Asset::VO_TUTORIAL_HINT), "vo_tutorial_hint");
    EXPECT_EQ(static_cast<int>(Asset::VO_L6_UNBELIEVABLE), 74);
    EXPECT_EQ(static_cast<int>(Asset::MATCH_WORD_04), 38);
}

TEST(PackagedSounds, TheLetterSoundRestsOnC) {
    // The letter scale multiplies this clip's pitch by C4 = 1 … C5 = 2, so the
    // clip itself must sound a C. Find its strongest frequency with a simple DFT
    // over the first tenth of a second.
    Audio::Assets assets;
    assets.Initialize();
    assets.WaitForLoads();
    auto clip = assets[Asset::SELECT_LETTER]->clip();
    ASSERT_NE(clip, nullptr);
    const int rate = clip->sampleRate();
    const size_t n = static_cast<size_t>(rate / 10);
    double bestF = 0, best = 0;
    for (double f = 200; f < 1200; f += 1) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            double w = 2 * M_PI * f * static_cast<double>(i) / rate;
            re += clip->samples()[i] * std::cos(w);
            im += clip->samples()[i] * std::sin(w);
        }
        if (re * re + im * im > best) best = re * re + im * im, bestF = f;
    }
    EXPECT_NEAR(bestF, 523.25, 8.0);  // C5
}
