/*
 * Turns note numbers into pitch factors and walks a note list with a position and a signed step.
 * GetNextPitch reads first and steps afterwards, so the position already points at the next note.
 */
#include "audio/ScaleTrack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Pellix::Audio {

float Notes::GetPitch(Note note) {
    return std::pow(2.0f, (static_cast<float>(note) - 12.0f) / 12.0f);
}

ScaleTrack::ScaleTrack(std::vector<Note> notes) {
    if (notes.empty()) throw std::invalid_argument("ScaleTrack needs at least one note");
    _notes = std::move(notes);
}

float ScaleTrack::GetNextPitch() {
    if (!_notes) return 1.0f;
    const int count = static_cast<int>(_notes->size());
    float pitch = Notes::GetPitch((*_notes)[static_cast<size_t>(std::clamp(_current, 0, count - 1))]);
    _current = std::clamp(_current + _inc, 0, count);
    return pitch;
}

void ScaleTrack::SetInc(int val, bool jumpOnSwitch) {
    const bool newPositive = val >= 0;
    const bool oldPositive = _inc >= 0;
    if (newPositive != oldPositive) {
        const int count = _notes ? static_cast<int>(_notes->size()) : 0;
        // After two notes up the position is 2; turning with val -1 gives 1, so the second note
        // repeats and the position then drops to 0.
        _current = std::clamp(_current + (jumpOnSwitch ? 2 * val : val), 0, std::max(0, count - 1));
    }
    _inc = val;
}

void ScaleTrack::Reset() {
    _current = 0;
    _inc = 1;
}

const std::vector<Note>& ScaleTrack::GetNotes() const {
    static const std::vector<Note> none;
    return _notes ? *_notes : none;
}

} // namespace Pellix::Audio
