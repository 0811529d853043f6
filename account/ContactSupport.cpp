/*
 * Gathers account and device details into a document and hands it to support, either through an
 * installed FAQ screen or as a prefilled mail. Install supplies the account, URL opener and other
 * services, which all functions here share through one optional; before Install and after
 * Uninstall they fall back to defaults or report failure. Contact prefers the FAQ screen, while
 * StartConversation goes straight to mail. The mail path builds a mailto URL from the details and
 * passes it to the installed opener.
 */
#include "account/ContactSupport.h"

#include <optional>

#include "account/AccountManager.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"

namespace {
std::optional<ContactSupport::Services> g_services;
} // namespace

void ContactSupport::Install(Services services) { g_services = std::move(services); }
void ContactSupport::Uninstall() { g_services.reset(); }

template <class T>
T ContactSupport::AddAccountVaue(Pellix::Document& configMap, const std::string& key, T defaultVal) {
    T v = defaultVal;
    // The key is written to configMap even when no account is loaded, then with the default, so
    // the support document keeps the same keys.
    if (g_services && g_services->account && g_services->account->IsLoaded())
        v = g_services->account->GetValue<T>(key, defaultVal);
    configMap.set(key, Pellix::Value(v));
    return v;
}

// The template body lives in this source file, so other files can link only against the types
// instantiated here. A new value type needs its own line.
template int ContactSupport::AddAccountVaue<int>(Pellix::Document&, const std::string&, int);
template bool ContactSupport::AddAccountVaue<bool>(Pellix::Document&, const std::string&, bool);
template double ContactSupport::AddAccountVaue<double>(Pellix::Document&, const std::string&, double);

Pellix::Document ContactSupport::configMap() {
    Pellix::Document map;
    Pellix::AccountManager* account = g_services ? g_services->account : nullptr;
    // The device id needs only an account manager, while the account and link ids also need a
    // loaded account.
    const bool loaded = account && account->IsLoaded();
    map.set("CLIENT_VERSION", g_services ? g_services->clientVersion : 0);
    map.set("accountid", loaded ? account->AccountID().value_or("") : std::string());
    map.set("deviceid", account ? account->DeviceID() : std::string());
    const std::optional<std::string> link = loaded ? account->LinkID() : std::nullopt;
    map.set("linkid", link ? Pellix::Value(*link) : Pellix::Value());
    AddAccountVaue<int>(map, "funds.gold", 0);
    AddAccountVaue<int>(map, "funds.remove_ads", 0);
    AddAccountVaue<int>(map, "meta.subscription_active", 0);
    AddAccountVaue<int>(map, "progression.level", 0);
    AddAccountVaue<bool>(map, "fbreward", false);
    // The added value is returned so that it can be tested here; the tag is left out when the
    // spend is 0.
    if (AddAccountVaue<double>(map, "total_spend", 0) > 0)
        map.set("hs-tags", Pellix::Convert::jsonDecode(R"(["iapplus"])"));
    return map;
}

std::string ContactSupport::MailtoUrl(const std::string& address, const std::string& subject, const Pellix::Document& info) {
    using Pellix::PercentEncoding;
    // Splits at the last @ so that this one stays literal while both sides are encoded. An address
    // without one is encoded whole.
    const std::size_t at = address.rfind('@');
    std::string to = at == std::string::npos
                         ? PercentEncoding::encode(address)
                         : PercentEncoding::encode(address.substr(0, at)) + "@" + PercentEncoding::encode(address.substr(at + 1));
    const std::string body = "Please tell us what happened above this line.\n\n--\n" + Pellix::Convert::jsonEncode(info, true);
    return "mailto:" + to + "?subject=" + PercentEncoding::encode(subject) + "&body=" + PercentEncoding::encode(body);
}

bool ContactSupport::open(const std::string& subject, const Pellix::Document& info) {
    if (!g_services || !g_services->openUrl || g_services->supportAddress.empty()) {
        Pellix::Log::Warning("ContactSupport: no way to reach support is set up");
        return false;
    }
    // info may come from the caller of StartConversation, so accountid can be missing or of
    // another type; the subject then ends in empty parentheses.
    const std::string aid = info.get("accountid").isString() ? info.get("accountid").asString() : std::string();
    const bool ok = g_services->openUrl(MailtoUrl(g_services->supportAddress, subject + " (" + aid + ")", info));
    if (!ok) Pellix::Log::Warning("ContactSupport: the mail client could not be opened");
    return ok;
}

std::string ContactSupport::SupportAddress() { return g_services ? g_services->supportAddress : std::string(); }

bool ContactSupport::Contact() {
    // The FAQ screen's result is returned as it is; a false does not fall back to mail.
    if (g_services && g_services->showFAQs) return g_services->showFAQs(configMap());
    return open("Tesra help", configMap());
}
bool ContactSupport::StartConversation() { return StartConversation(configMap()); }
bool ContactSupport::StartConversation(const Pellix::Document& info) { return open("Tesra feedback", info); }
