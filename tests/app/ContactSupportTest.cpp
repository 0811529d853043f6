// Asking for help from the settings popup on the real game: the mail that
// would open carries the account's summary, every field percent-encoded.

#include "tests/app/AppTestSupport.h"

#include "account/ContactSupport.h"
#include "core/PercentEncoding.h"
#include "tests/support/Artefacts.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The decoded value of one mailto field.
std::string field(const std::string& url, const std::string& name) {
    // Finds the first "name=" anywhere in the URL, so that text must not occur earlier in another
    // field.
    const size_t at = url.find(name + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 1;
    // For the last field find returns npos, and substr then clamps the length to the end of the
    // URL.
    const std::string raw = url.substr(from, url.find('&', from) - from);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two characters after the percent sign. "%0D" at the end is decoded,
        // while a cut-off "%0" is copied as it stands.
        if (raw[i] == '%' && i + 2 < raw.size() + 0 && i + 2 <= raw.size() - 1) {
            // "0D" read in base 16 gives 13, a carriage return. Characters that are not hex digits
            // make stoi throw, which fails the test.
            out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

TEST(ContactSupport, TheSettingsHelpButtonMailsTheAccountSummarySafelyEncoded) {
    fs::path dir = freshDir("support");
    writeAccount(dir, 4, 4);
    Game g(dir);
    g.waitFor("Title");
    // A value no one could type: it must stay inside the body.
    g.app().Account().SetValue("_lid", "x&cc=evil@example.com\r\nBcc: y", nullptr);
    g.app().Account().SetValue("total_spend", 4.99, nullptr);
    std::vector<std::string> opened;
    // The opener passed here only records the URL, so no mail program starts and the test can
    // inspect the address.
    ContactSupport::Install({&g.app().Account(), 53, "help desk@tesra.example",
                             [&](const std::string& url) { opened.push_back(url); return true; },
                             {}});  // no help articles: the button mails at once

    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton");
    g.d().seconds(0.6);
    g.d().screenshot(engine::testing::artefactDir("account") / "settings-support.png");
    g.d().click("PopupsCanvas/SettingsPopup/Panel/SupportButton");
    g.d().frame();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    EXPECT_EQ(url.rfind("mailto:help%20desk@tesra.example?subject=", 0), 0u) << url;
    // None of these characters may appear raw in the URL, whichever field they came from.
    for (char c : std::string("\r\n <>\"")) EXPECT_EQ(url.find(c), std::string::npos) << int(c);
    // The ampersand inside the account value must be escaped, or a mail program would read the
    // rest as a separate cc field.
    EXPECT_EQ(url.find("&cc="), std::string::npos);
    const std::string body = field(url, "body");
    // The JSON summary starts at the first brace of the body, after any text before it. Without a
    // brace, substr throws.
    const Pellix::Document info = Pellix::Convert::jsonDecode(body.substr(body.find('{'))).asDocument();
    EXPECT_EQ(info.get("CLIENT_VERSION").asInt(), 53);
    // The odd value comes back character for character, which shows that it was encoded and not
    // stripped.
    EXPECT_EQ(info.get("linkid").asString(), "x&cc=evil@example.com\r\nBcc: y");
    EXPECT_EQ(info.get("progression.level").asInt(), 4);
    EXPECT_EQ(info.get("funds.gold").asInt(), 500);
    EXPECT_EQ(Pellix::Convert::jsonEncode(info.get("hs-tags")), R"(["iapplus"])");
    EXPECT_NE(field(url, "subject").find(*g.app().Account().AccountID()), std::string::npos);
}

} // namespace
