#pragma once
// A word hidden on the board and where it lies.
//
// Positions are (row, column): rows grow downwards, columns to the right. The
// text is kept in upper case, the way the wheel spells guesses.

#include <string>
#include <string_view>
#include <utility>

class Word {
public:
    enum DIRECTION { HORIZONTAL = 0, VERTICAL = 1 };
    using Position = std::pair<int, int>; // (row, column)

    Word(std::string_view text, Position startPos, DIRECTION direction);

    const std::string& Text() const { return _text; }
    Position StartPos() const { return _startPos; }
    Position EndPos() const { return _endPos; }
    DIRECTION Direction() const { return _direction; }
    int Length() const { return static_cast<int>(_text.size()); }

    // True when the word covers the cell.
    bool Covers(int row, int col) const;
    // The word's letter at a cell it covers: character number
    // (row + col - start row - start column) of the text.
    char LetterAt(int row, int col) const;

    // "CAT: Start (0, 2) End (2, 2)"
    std::string ToString() const;
    // Writes ToString() to the debug log.
    void Print() const;

    bool operator==(const Word&) const = default;

private:
    std::string _text;
    Position _startPos;
    Position _endPos;
    DIRECTION _direction;
};
