#pragma once
// ProfileNameText — a label with the signed-in player's profile name (the
// settings popup's "Tesra ID" line), or "Not signed in"; it follows every
// sign-in and sign-out. With `picture` it also shows the profile picture.

#include "core/EventBus.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Image;
}

class ProfileNameText : public engine::Component {
public:
    static constexpr const char* SIGNED_OUT_TEXT = "Not signed in";
    engine::Ref<engine::Image> picture;  // may be absent

    void Refresh(const bool& isLoggedIn);
    const char* typeName() const override { return "ProfileNameText"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    bool _subscribed = false;
};
