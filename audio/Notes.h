#pragma once
// The chromatic notes from C3 to C5 and their playback pitches (C4 = 1.0).

namespace Pellix::Audio {

enum class Note : int {
    C3_NATURAL = 0, C3_SHARP, D3_NATURAL, D3_SHARP, E3_NATURAL, F3_NATURAL, F3_SHARP, G3_NATURAL,
    G3_SHARP, A3_NATURAL, A3_SHARP, B3_NATURAL, C4_NATURAL, C4_SHARP, D4_NATURAL, D4_SHARP,
    E4_NATURAL, F4_NATURAL, F4_SHARP, G4_NATURAL, G4_SHARP, A4_NATURAL, A4_SHARP, B4_NATURAL,
    C5_NATURAL,
};

struct Notes {
    // 2^((note − 12) / 12): C3 0.5, C4 1.0, C5 2.0.
    static float GetPitch(Note note);
};

} // namespace Pellix::Audio
