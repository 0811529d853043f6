/*
 * Puts a word set behind a ready flag: words go in only before CompleteInitialization and are
 * looked up only after it. Callers that come too early leave an action with OnReady, which keeps
 * it until completion. CheckWordList uses no member, and AddWordList does not call it.
 */
#include "content/WordListMgr.h"

#include "content/ContentError.h"
#include "core/Errors.h"
#include "core/Utf8.h"

bool WordListMgr::IsValidWord(std::string_view word) const {
    if (!_initialized)
        throw Pellix::InvalidOperationError("WordListMgr isn't initialized yet. Consider using OnReady");
    // Guesses are short: lower-case them on the stack.
    char small[32];
    std::string large;
    char* out = small;
    if (word.size() > sizeof small) {
        large.resize(word.size());
        out = large.data();
    }
    // Only A to Z change; the bytes of multi-byte UTF-8 letters pass through, so the length stays
    // the same.
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return _validWords.Contains(std::string_view(out, word.size()));
}

void WordListMgr::OnReady(Action action) {
    if (_initialized)
        action(*this);
    else
        _bufferedActions.push_back(std::move(action));
}

void WordListMgr::AddWordList(std::string text) {
    if (_initialized)
        throw Pellix::InvalidOperationError("WordListMgr is already initialized; its words never change");
    _validWords.AddLines(std::move(text));
}

void WordListMgr::CheckWordList(std::string_view fileName, std::string_view text) {
    const std::string file(fileName);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw ContentFileError(file, "the word list holds no words");
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a byte such as 0xC3 would be negative in a signed char and count as a
        // control character.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            throw ContentFileError(file, "byte " + std::to_string(i) + " is a control character: not a word list");
    }
    if (!Pellix::Utf8::isValid(text)) throw ContentFileError(file, "not UTF-8 text: not a word list");
}

void WordListMgr::CompleteInitialization() {
    // Set before the actions run, so that they can call IsValidWord and an OnReady made inside one
    // runs at once instead of being buffered.
    _initialized = true;
    std::vector<Action> actions;
    actions.swap(_bufferedActions);
    for (auto& action : actions) action(*this);
}
