#pragma once
// Pellix::UserJson — the developer-supplied user settings: a Dict filled from
// the optional packaged resource "user.json".
//
// The application creates one at start-up and does not load it, so every
// reader sees an empty document and takes its default. Keys read from it:
// "forceResolveNewAccounts", "musicOff", "sfxOff", "audioOff" (bool, default
// false) and "epnsIP" (string).

#include "core/Dict.h"

namespace Pellix {

class UserJson : public Dict {
public:
    UserJson() = default;
    // Fills the document from the resource "user.json"; a missing or empty
    // resource leaves it empty.
    void load() { loadJsonFromResources("user.json"); }
};

} // namespace Pellix
