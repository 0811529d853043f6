#pragma once
// Pellix::PellixHS — customer support. The help articles are packaged text
// (assets/help/*.txt: the first line is the title, the rest the article,
// in the order of the file names) shown one after the other in a popup,
// whose "Contact Us" button starts a conversation: the player's mail
// client, on a message carrying the support information (ContactSupport).
//
// One instance lives across scenes (Install once; a second Install changes
// nothing). Before Install, both calls do nothing.

#include <string>
#include <vector>

#include "core/Value.h"

namespace Pellix {

class PellixHS {
public:
    static constexpr const char* ARTICLES_DIR = "help";

    struct Article {
        std::string title;
        std::string body;
    };

    static void Install();
    static bool Installed();
    static void Shutdown();

    // The packaged articles; none when the folder is missing.
    static std::vector<Article> Articles();
    // Shows the first article, with {"hs-custom-metadata": configMap} as the
    // options the conversation is started with. False when nothing is shown.
    static bool onShowFAQsClick(const Document& configMap);
    // Opens a conversation (the mail client) with `configData`.
    static bool showConversation(const Document& configData);
};

} // namespace Pellix
