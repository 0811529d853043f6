#pragma once
// Pellix::AccountContext — the cause that travels with every account write.
//
// A context is one of
//   - nothing (nullptr): most writes;
//   - a text naming the cause: "FBLinkReward", "savePuzzle-<board id>",
//     "extdata.friend-invite"...;
//   - one of the store's identity tokens (AccountManager::CONTEXT_CREATE,
//     CONTEXT_LOAD, CONTEXT_OVERWRITE), compared by identity, never by text:
//     a plain text "CONTEXT_LOAD" is not the load token.
//
//   account.SetValue("funds.gold", 5, "FBLinkReward");
//   if (mod.context.is(AccountManager::CONTEXT_LOAD())) return;
//   mod.context.text();   // "FBLinkReward", the token's text, or "" for none

#include <cstddef>
#include <string>
#include <string_view>

#include "core/UniqueString.h"

namespace Pellix {

class AccountContext {
public:
    AccountContext() = default;
    AccountContext(std::nullptr_t) {}
    AccountContext(const char* text) : _text(text ? text : ""), _isText(text != nullptr) {}
    AccountContext(std::string text) : _text(std::move(text)), _isText(true) {}
    AccountContext(std::string_view text) : _text(text), _isText(true) {}
    // The token must outlive the context (the store's tokens live for the
    // whole process).
    AccountContext(const UniqueString& token) : _token(&token) {}

    bool isNull() const { return !_token && !_isText; }
    bool isToken() const { return _token != nullptr; }
    // Identity: true only for this very token.
    bool is(const UniqueString& token) const { return _token == &token; }
    // The text of the cause: the token's text, the given text, or "" for none.
    std::string_view text() const { return _token ? std::string_view(_token->value()) : std::string_view(_text); }

private:
    const UniqueString* _token = nullptr;
    std::string _text;
    bool _isText = false;
};

} // namespace Pellix
