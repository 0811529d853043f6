#pragma once
// A set of words, ordinal and case-sensitive, built once from whole word-list
// texts and then only queried.
//
// The texts are kept as they were read and the set indexes pieces of them
// (open addressing over string views), so adding a list costs one pass and no
// allocation per word, and a lookup hashes the query once and never allocates.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WordSet {
public:
    // Adds every piece of `text` between line feeds, unchanged (an empty
    // piece, as after a final line feed, is the empty word).
    void AddLines(std::string text);
    bool Contains(std::string_view word) const;
    size_t size() const { return _count; }

private:
    struct Slot {
        const char* data = nullptr; // null: empty slot
        uint32_t size = 0;
        uint32_t hash = 0;
    };

    static uint64_t _hash(std::string_view s);
    void _insert(std::string_view s, uint64_t h);
    void _grow(size_t minSlots);

    std::vector<std::unique_ptr<std::string>> _texts; // stable storage for the views
    std::vector<Slot> _slots;                          // size is a power of two (or 0)
    size_t _count = 0;
    static const char kEmpty; // the empty word's (non-null) data pointer
};
