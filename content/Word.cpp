/*
 * Works out once, in the constructor, the inclusive end cell of a word from its start, direction
 * and length, so that Covers is a plain rectangle test and LetterAt can index the text after it.
 */
#include "content/Word.h"

#include <stdexcept>

#include "core/Log.h"

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string pos(Word::Position p) {
    std::string s = "(";
    s += std::to_string(p.first);
    s += ", ";
    s += std::to_string(p.second);
    s += ')';
    return s;
}

} // namespace

Word::Word(std::string_view text, Position startPos, DIRECTION direction)
    : _text(upper(text)), _startPos(startPos), _endPos(startPos), _direction(direction) {
    // CAT down from (0, 2) has last = 2 and ends at (2, 2); an empty text has last = -1, ends
    // before its start and covers no cell.
    const int last = static_cast<int>(_text.size()) - 1;
    if (direction == VERTICAL)
        _endPos = {startPos.first + last, startPos.second};
    else
        _endPos = {startPos.first, startPos.second + last};
}

bool Word::Covers(int row, int col) const {
    return row >= _startPos.first && row <= _endPos.first && col >= _startPos.second &&
           col <= _endPos.second;
}

char Word::LetterAt(int row, int col) const {
    if (!Covers(row, col))
        throw std::out_of_range(_text + " does not cover the cell " + pos({row, col}));
    // On a covered cell one of the two offsets is zero, so the sum is the index: (1, 2) in a CAT
    // down from (0, 2) gives 1, the A.
    return _text[static_cast<size_t>(row + col - _startPos.first - _startPos.second)];
}

std::string Word::ToString() const {
    return _text + ": Start " + pos(_startPos) + " End " + pos(_endPos);
}

void Word::Print() const { Pellix::Log::Debug(ToString()); }
