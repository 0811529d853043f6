#pragma once
// Friend invitations: the add-friends button and the invite-friends popup.
// The popup builds the invitation (a personal link to the game server,
// "{server}/friend/invite/{public id}", in a short text) and hands it to
// the desktop's mail program ("mailto:") or text-message handler ("sms:")
// through the URL opener, every value percent-encoded, never a shell. When
// the friend opens the link and plays to level 14, the server grants both
// players the referral reward (see server/PROTOCOL.md, friend invitations).
//
// The popup also shows the player's own invitation code (the end of the
// link) and takes a friend's code typed in, for a friend who got the link
// on another computer: the server accepts a code once.

#include <string>

#include "core/EventBus.h"
#include "engine/scene/Ref.h"
#include "ui/PopupButton.h"
#include "ui/PopupWindow.h"

namespace engine {
class Text;
}
class TextField;

class AddFriendsButton : public PopupButton {
public:
    // Writes "OpenInviteFriendPopup", then opens the popup.
    void onClicked() override;
    const char* typeName() const override { return "AddFriendsButton"; }
};

class InviteFriendsPopupWindow : public PopupWindow {
public:
    static constexpr const char* REWARD_TOAST =
        "You will get your reward when your friend uses your link and completes level 14.";

    engine::Ref<engine::Text> _bodyText;
    engine::Ref<engine::Button> emailButton, smsButton, otherButton;
    engine::Ref<engine::Text> codeText, codeStatus;
    engine::Ref<TextField> codeField;
    engine::Ref<engine::Button> acceptButton;
    Pellix::EventBus<std::string> onBodyCreatedEvent;

    void SendEmail();
    void SendSMSMessage();
    void SendOther();
    // Fires onBodyCreatedEvent with the invitation text.
    void GetBody();
    std::string GetSubject(bool escapeString) const;
    std::string GetServerURL() const;
    std::string GetSMSDelimiter() const { return "?"; }
    // The invitation link and text of this player.
    std::string InviteLink() const;
    std::string Body() const;
    void SendRewardExplanationToast();
    // Sends the typed code to the server and shows its answer.
    void AcceptCode();
    void DisableSMSButton();
    void DisableOtherButton();

    const char* typeName() const override { return "InviteFriendsPopupWindow"; }

protected:
    void awake() override;
    void start() override;

private:
    // Telemetry, then the send step once the body is made.
    void Send(const char* method, void (InviteFriendsPopupWindow::*step)(const std::string&));
    void EmailStep(const std::string& body);
    void SmsStep(const std::string& body);
    void OtherStep(const std::string& body);
    void Open(const std::string& url);
    void HideButtons(const char* a, const char* b);

    void ShowCodeStatus(const std::string& text);

    ButtonBinding _email, _sms, _other, _accept;
};
