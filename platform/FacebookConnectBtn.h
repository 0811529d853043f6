#pragma once
// FacebookConnectBtn — the social connect button: signs the player in and
// links the account to that identity, or, when linked, unlinks it and signs
// out. On the desktop the identity is the Tesra ID, and the button says so.
// With onlyHandleLoggingIn it only signs in and its text never changes.

#include "core/EventBus.h"
#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

class FacebookConnectBtn : public engine::Component {
public:
    static constexpr const char* CONNECT_TEXT = "Sign In With Tesra ID";
    static constexpr const char* DISCONNECT_TEXT = "Sign Out Of Tesra ID";

    bool onlyHandleLoggingIn = false;

    void OnClick();
    void UpdateText(const bool& isLoggedIn);
    void ClosePopup();

    const char* typeName() const override { return "FacebookConnectBtn"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    ButtonBinding _binding;
    bool _subscribed = false;
};
