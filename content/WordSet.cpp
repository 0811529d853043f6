/*
 * Keeps a hash table of views into the word-list texts and resolves collisions by stepping to the
 * next slot. AddLines stores a text, grows the table once for all its pieces and then inserts
 * them; Contains follows the same probe path as the insert. Both stop at a free slot, so the table
 * must never fill up.
 */
#include "content/WordSet.h"

#include <algorithm>
#include <cstring>

const char WordSet::kEmpty = 0;

uint64_t WordSet::_hash(std::string_view s) {
    // FNV-1a, then a finaliser so that the low bits (the slot index) mix well.
    uint64_t h = 1469598103934665603ull;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

void WordSet::_grow(size_t minSlots) {
    size_t n = std::max<size_t>(_slots.size(), 16);
    while (n < minSlots) n *= 2;
    if (n == _slots.size()) return;
    std::vector<Slot> old;
    old.swap(_slots);
    _slots.assign(n, Slot{});
    const size_t mask = n - 1;
    for (const Slot& s : old) {
        if (!s.data) continue;
        // The stored low 32 bits give the same index as the full hash while the table has at most
        // 2^32 slots. The old entries are distinct, so nothing is compared.
        size_t i = s.hash & mask;
        while (_slots[i].data) i = (i + 1) & mask;
        _slots[i] = s;
    }
}

void WordSet::_insert(std::string_view s, uint64_t h) {
    const size_t mask = _slots.size() - 1;
    const auto h32 = static_cast<uint32_t>(h);
    size_t i = h & mask;
    while (_slots[i].data) {
        const Slot& slot = _slots[i];
        if (slot.hash == h32 && slot.size == s.size() && std::memcmp(slot.data, s.data(), s.size()) == 0)
            return; // already there
        i = (i + 1) & mask;
    }
    // Null data marks a free slot, so the empty word needs a real address.
    _slots[i] = Slot{s.empty() ? &kEmpty : s.data(), static_cast<uint32_t>(s.size()), h32};
    ++_count;
}

void WordSet::AddLines(std::string text) {
    // Held by pointer, so that growth of _texts leaves the strings in place; moving a short string
    // could move its characters and leave the slots dangling.
    _texts.push_back(std::make_unique<std::string>(std::move(text)));
    const std::string& t = *_texts.back();
    const size_t pieces = static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) + 1;
    // Must come before the loop, as _insert never grows the table: 10 pieces on an empty set ask
    // for 20 slots and get 32.
    _grow((_count + pieces) * 2); // load factor at most one half
    size_t start = 0;
    while (true) {
        const size_t end = t.find('\n', start);
        const std::string_view piece(t.data() + start, (end == std::string::npos ? t.size() : end) - start);
        _insert(piece, _hash(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

bool WordSet::Contains(std::string_view word) const {
    // Without slots the mask would wrap to all ones and the probe would read outside the vector.
    if (_slots.empty()) return false;
    const uint64_t h = _hash(word);
    const auto h32 = static_cast<uint32_t>(h);
    const size_t mask = _slots.size() - 1;
    size_t i = h & mask;
    while (_slots[i].data) {
        const Slot& slot = _slots[i];
        if (slot.hash == h32 && slot.size == word.size() &&
            std::memcmp(slot.data, word.data(), word.size()) == 0)
            return true;
        i = (i + 1) & mask;
    }
    return false;
}
