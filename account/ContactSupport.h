#pragma once
// ContactSupport — the summary of the player's account that goes with every
// support request, and the two ways to ask for help: the help pages
// (Contact, the settings popup's help button: the support service's help
// articles, installed as showFAQs) and a conversation (StartConversation,
// the rate-the-game popup's feedback and the articles' "Contact Us"): the
// player's mail client on a message to the support address that carries
// the summary. Without help articles, Contact starts the conversation.
//
//   ContactSupport::Install({&account, 53, "support@tesra.example", opener});
//   ContactSupport::Contact();
//
// The message is a mailto: URL in which every field (the address's two
// halves, the subject, the body) is percent-encoded, so nothing in the
// account can add a recipient or a header. The opener is given the URL as
// one argument (the application passes it to xdg-open without a shell);
// tests install their own.

#include <functional>
#include <string>

#include "core/Value.h"

namespace Pellix {
class AccountManager;
}

class ContactSupport {
public:
    struct Services {
        Pellix::AccountManager* account = nullptr;
        int clientVersion = 0;
        std::string supportAddress;
        // Opens a URL; false when it could not be handed on.
        std::function<bool(const std::string& url)> openUrl;
        // Shows the help articles with the support information; may be empty.
        std::function<bool(const Pellix::Document& configMap)> showFAQs;
    };
    static void Install(Services services);
    static void Uninstall();

    // The address the mail goes to ("" before Install).
    static std::string SupportAddress();
    static bool Contact();
    static bool StartConversation();
    // The same with support information gathered before.
    static bool StartConversation(const Pellix::Document& info);
    // The support information: client version, ids, a few account values,
    // and "hs-tags" ["iapplus"] for a player who has paid.
    static Pellix::Document configMap();
    template <class T>
    static T AddAccountVaue(Pellix::Document& configMap, const std::string& key, T defaultVal);
    // The mail to the support address carrying `info`.
    static std::string MailtoUrl(const std::string& address, const std::string& subject, const Pellix::Document& info);

private:
    static bool open(const std::string& subject, const Pellix::Document& info);
};
