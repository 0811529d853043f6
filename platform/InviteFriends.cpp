/*
 * Builds a player's invitation text and link, hands it to an outside program by URL, and sends
 * typed-in friend codes to the server. Each send button goes through Send, which registers that
 * method's step on onBodyCreatedEvent and then fires the event through GetBody, so the step
 * receives the finished body, tries to open its URL and shows the reward toast. The shared
 * SocialServices object supplies the server address, the account and the callbacks; it or a
 * callback may be missing, so each is tested before use.
 */
#include "platform/InviteFriends.h"

#include <algorithm>
#include <cctype>

#include "account/TesraAccount.h"
#include "core/Dict.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "platform/SocialServices.h"
#include "platform/TextField.h"

namespace {

void writeEvent(const std::string& name, const Pellix::Document& fields) {
    if (SocialServices* s = SocialServices::Get(); s && s->writeEvent) s->writeEvent(name, fields);
}

std::string productName() {
    SocialServices* s = SocialServices::Get();
    return s ? s->productName : std::string("Tesra");
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty: an empty match is found at every position and the loop
// would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

void AddFriendsButton::onClicked() {
    writeEvent("OpenInviteFriendPopup", Pellix::Document());
    PopupButton::onClicked();
}

void InviteFriendsPopupWindow::awake() {
    PopupWindow::awake();
    _email.bind(emailButton.get(), [this] { SendEmail(); });
    _sms.bind(smsButton.get(), [this] { SendSMSMessage(); });
    _other.bind(otherButton.get(), [this] { SendOther(); });
    _accept.bind(acceptButton.get(), [this] { AcceptCode(); });
    if (TextField* f = codeField.get()) f->onSubmit = [this] { AcceptCode(); };
}

void InviteFriendsPopupWindow::start() {
    PopupWindow::start();
    if (engine::Text* t = _bodyText.get()) t->setText(replaceAll(t->text(), "SKU_NAME", productName()));
    SocialServices* s = SocialServices::Get();
    const std::string pid = s && s->tesraAccount ? s->tesraAccount->Account().PublicID().value_or("") : "";
    // Without an account or a public id the label is cleared, rather than showing the caption with
    // no code after it.
    if (engine::Text* t = codeText.get()) t->setText(pid.empty() ? std::string() : "Your invitation code: " + pid);
}

void InviteFriendsPopupWindow::ShowCodeStatus(const std::string& text) {
    if (engine::Text* t = codeStatus.get()) t->setText(text);
}

void InviteFriendsPopupWindow::AcceptCode() {
    TextField* field = codeField.get();
    std::string code = field ? field->Value() : std::string();
    // What a player pastes may carry the whole link or blanks around the code.
    if (const auto slash = code.find_last_of('/'); slash != std::string::npos) code.erase(0, slash + 1);
    // Only spaces and tabs are trimmed, after the cut at the last slash. "x/friend/invite/AB12 "
    // is cut to "AB12 ", then first = 0 and last = 3 give a length of 4, "AB12". Text made of
    // blanks alone gives npos, hence the empty code.
    const auto first = code.find_first_not_of(" \t"), last = code.find_last_not_of(" \t");
    code = first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
    if (code.empty()) return ShowCodeStatus("Type your friend's invitation code first.");
    SocialServices* s = SocialServices::Get();
    if (!s || !s->acceptInviteCode) return ShowCodeStatus("Invitation codes cannot be accepted here.");
    // Disabled only after both early returns, since nothing but the answer below enables it again.
    if (engine::Button* b = acceptButton.get()) b->setInteractable(false);
    ShowCodeStatus("Sending the code...");
    // The answer may arrive after the popup is gone, so the callback holds a Ref and checks it
    // instead of capturing `this`.
    const engine::Ref<InviteFriendsPopupWindow> self(this);
    // The success flag is ignored: the message is shown and the button comes back after a refusal
    // as well.
    s->acceptInviteCode(code, [self](bool, const std::string& message) {
        InviteFriendsPopupWindow* w = self.get();
        if (!w) return;
        w->ShowCodeStatus(message);
        if (engine::Button* b = w->acceptButton.get()) b->setInteractable(true);
    });
}

// Trailing slashes are dropped because InviteLink appends a path that starts with one.
std::string InviteFriendsPopupWindow::GetServerURL() const {
    SocialServices* s = SocialServices::Get();
    std::string url = s ? s->serverUrl : std::string();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string InviteFriendsPopupWindow::InviteLink() const {
    SocialServices* s = SocialServices::Get();
    std::string pid;
    if (s && s->tesraAccount) pid = s->tesraAccount->Account().PublicID().value_or("");
    return GetServerURL() + "/friend/invite/" + pid;
}

std::string InviteFriendsPopupWindow::Body() const {
    return "Come play " + productName() + "! It's a fun combination of word search and crosswords!\n" + InviteLink();
}

void InviteFriendsPopupWindow::GetBody() { onBodyCreatedEvent.fire(Body()); }

std::string InviteFriendsPopupWindow::GetSubject(bool escapeString) const {
    return escapeString ? Pellix::PercentEncoding::encode(productName()) : productName();
}

// The step is registered before GetBody, which fires the event; registered later, it would miss
// this body.
void InviteFriendsPopupWindow::Send(const char* method, void (InviteFriendsPopupWindow::*step)(const std::string&)) {
    Pellix::Document fields;
    fields.set("method", method);
    writeEvent("SendInviteButtonPressed", fields);
    onBodyCreatedEvent.on(Pellix::EventBus<std::string>::Cb(this, step), true);
    GetBody();
}

void InviteFriendsPopupWindow::SendEmail() { Send("email", &InviteFriendsPopupWindow::EmailStep); }
void InviteFriendsPopupWindow::SendSMSMessage() { Send("sms", &InviteFriendsPopupWindow::SmsStep); }
void InviteFriendsPopupWindow::SendOther() { Send("other", &InviteFriendsPopupWindow::OtherStep); }

void InviteFriendsPopupWindow::EmailStep(const std::string& body) {
    // Encoding keeps the body a single parameter: its line break becomes %0A, and an "&" in the
    // product name cannot start a new one.
    Open("mailto:?subject=" + GetSubject(true) + "&body=" + Pellix::PercentEncoding::encode(body));
    SendRewardExplanationToast();
}

// The desktop's text-message handler takes "sms:" URLs with the text in "body".
void InviteFriendsPopupWindow::SmsStep(const std::string& body) {
    Open("sms:" + GetSMSDelimiter() + "body=" + Pellix::PercentEncoding::encode(body));
    SendRewardExplanationToast();
}

// Anything else: the invitation page itself, in the browser, to pass on
// from there.
void InviteFriendsPopupWindow::OtherStep(const std::string&) {
    Open(InviteLink());
    SendRewardExplanationToast();
}

void InviteFriendsPopupWindow::Open(const std::string& url) {
    SocialServices* s = SocialServices::Get();
    if (!s || !s->openUrl || !s->openUrl(url)) Pellix::Log::Warning("InviteFriends: no program could open " + url);
}

void InviteFriendsPopupWindow::SendRewardExplanationToast() {
    if (SocialServices* s = SocialServices::Get(); s && s->showToast) s->showToast(REWARD_TOAST, "");
}

// Walks the popup's whole object tree with an explicit stack and switches off the button objects
// whose lower-cased name contains `a` or `b`. Both must be given in lower case, and `b` may be
// null. "SMSButton" becomes "smsbutton" and so matches "sms".
void InviteFriendsPopupWindow::HideButtons(const char* a, const char* b) {
    std::vector<engine::GameObject*> stack{&gameObject()};
    while (!stack.empty()) {
        engine::GameObject* o = stack.back();
        stack.pop_back();
        std::string name = o->name();
        // tolower is undefined for negative values other than EOF, so each char passes as unsigned
        // char.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (o->getComponent<engine::Button>() && (name.find(a) != std::string::npos || (b && name.find(b) != std::string::npos)))
            o->setActive(false);
        for (auto& c : o->children()) stack.push_back(c.get());
    }
}

void InviteFriendsPopupWindow::DisableSMSButton() { HideButtons("text", "sms"); }
void InviteFriendsPopupWindow::DisableOtherButton() { HideButtons("other", nullptr); }
