#pragma once
// Steps through a list of notes, up or down, giving the pitch of each step.
// Used for the rising and falling letter sounds of a swipe.

#include "audio/Notes.h"

#include <optional>
#include <vector>

namespace Pellix::Audio {

class ScaleTrack {
public:
    ScaleTrack() = default;  // no notes: every pitch is 1.0
    explicit ScaleTrack(std::vector<Note> notes);

    // The pitch of the note at the position, then a step; at either end the
    // position rests one past the last note / on the first, so the end note repeats.
    float GetNextPitch();
    // A change of direction first moves the position by val (2 × val when
    // jumpOnSwitch), so the note just played sounds again; then the step is val.
    void SetInc(int val, bool jumpOnSwitch);
    void Reset();

    int CurrentIdx() const { return _current; }
    const std::vector<Note>& GetNotes() const;

private:
    std::optional<std::vector<Note>> _notes;
    int _current = 0;
    int _inc = 1;
};

} // namespace Pellix::Audio
