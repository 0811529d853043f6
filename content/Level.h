#pragma once
// One puzzle of a playlist: the wheel's letters and the words on the board.

#include <optional>
#include <string>
#include <vector>

#include "content/Word.h"

struct Region;

struct Level {
    std::string letters;       // the letters of the wheel
    std::vector<Word> words;   // the board's words, in file order
    int version = 0;           // content version, reported with the board's telemetry

    // Set when the playlist is extracted (never read from the file).
    const Region* region = nullptr;
    std::optional<std::string> overlayKey;
};
