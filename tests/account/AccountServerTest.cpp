// The account's requests to the game server and the game's rules on their
// answers, against a scripted transport: what is sent, what an answer changes,
// and that a bad answer changes nothing.

#include "tests/account/AccountTestSupport.h"

#include <deque>
#include <functional>

#include "account/TesraAccount.h"
#include "core/Convert.h"

using namespace accounttest;
using Pellix::AccountManager;
using Pellix::Dict;

namespace {

// One captured request. Holding on to the callback lets a test decide when the answer arrives, and
// what happens while the request is still open.
struct Sent {
    std::string url;
    Pellix::Document body;
    std::function<void(const AccountManager::ServerReply&)> done;
};

AccountManager::ServerReply answer(std::string body) {
    AccountManager::ServerReply r;
    r.failed = false;
    r.status = 200;
    r.body = std::move(body);
    return r;
}

AccountManager::ServerReply failure() {
    AccountManager::ServerReply r;
    r.error = "Couldn't connect to server";
    return r;
}

class AccountServer : public AccountTest {
protected:
    // Pass false to keep the account that an earlier start() created. Tests that need a hook fill
    // in services before calling this, since Install receives it here.
    void start(bool fresh = true) {
        AccountManager::ServerSetup s;
        s.endpoint = "http://127.0.0.1:9/";
        s.deviceId = "dev A&1";
        s.clientVersion = 53;
        // Nothing goes out: the request is only stored and stays open until the test answers it.
        s.put = [this](const std::string& url, const Pellix::Document& body, auto done) {
            sent.push_back({url, body, std::move(done)});
        };
        account.SetServer(std::move(s));
        rules.Install(services);
        if (fresh) rules.InitAccountManager();
    }
    // Answers the oldest request still open.
    void reply(const AccountManager::ServerReply& r) {
        ASSERT_LT(answered, sent.size());
        // The callback may send the next request and so append to sent while s is in use. A deque
        // keeps references to its elements valid on push_back, which a vector would not. The index
        // moves on first, so this request already counts as answered.
        Sent& s = sent[answered++];
        s.done(r);
    }
    void reply(const std::string& body) { reply(answer(body)); }
    std::string op(size_t i) const {
        const std::string& u = sent.at(i).url;
        // The 5 is the length of "/api/". The result is the text up to the query, such as
        // "clientdata/resolve".
        const size_t from = u.find("/api/") + 5;
        return u.substr(from, u.find('?') - from);
    }

    AccountManager account;
    // Built on account, so it has to be declared after it; members are constructed in this order
    // and destroyed in reverse.
    Pellix::TesraAccount rules{account};
    Pellix::TesraAccountServices services;
    std::deque<Sent> sent;
    size_t answered = 0;
};

// Requests are numbered by position in sent: 0 resolves, 1 is the first sync, 2 fails, 3 repeats
// it with the new changes and 4 serves the caller who had to wait.
TEST_F(AccountServer, ResolveThenSyncSendsEveryChangedKeyOnceAndClientInfoOnlyFirst) {
    start();
    rules.ResolveAccount(true);
    ASSERT_EQ(sent.size(), 1u);
    const std::string aid = *account.AccountID();
    // The device ID contains a space and an ampersand on purpose: unescaped, the ampersand would
    // end the parameter early.
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/api/clientdata/resolve?deviceid=dev%20A%261&accountid=" + aid);
    reply(R"({"result":"OK","conflict":0})");
    EXPECT_TRUE(account.IsResolved());

    // The first sync carries the new account whole, with the client's info.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(op(1), "clientdata/syncdoc");
    EXPECT_EQ(Dict(sent[1].body).getValue<int>("doc.funds.gold", 0), 210);
    EXPECT_EQ(sent[1].body.get("op").asString(), "update");
    EXPECT_EQ(Dict(sent[1].body).getValue<std::string>("client_info.platform", ""), "linux");
    reply(R"({"result":"OK"})");

    // A failed send keeps its keys; the next one carries them with the new
    // change, each once, and no client info.
    rules.AwardGold(5, "bonus words", true);
    rules.SyncWithServer(false);
    reply(failure());
    account.SetValue("funds.brainpower", 7, nullptr);
    account.SetValue("funds.gold", 300, nullptr);
    rules.SyncWithServer(false);
    ASSERT_EQ(sent.size(), 4u);
    const Pellix::Document& doc = sent[3].body.get("doc").asDocument();
    // The repeated send carries the value at the time of sending, 300, not the one that was
    // current when the failed send was made.
    EXPECT_EQ(Pellix::Convert::ChangeType<int>(doc.get("funds.gold")), 300);
    EXPECT_TRUE(doc.contains("funds.brainpower"));
    EXPECT_FALSE(sent[3].body.contains("client_info"));
    // A caller while it is out is answered by a send made for it.
    account.SetValue("settings.music", 0, nullptr);
    int queued = 0;
    // The callback adds 1 for a result and 100 for null, so a total of 1 proves exactly one call,
    // with a result. Request 3 is still open, so this call must wait instead of sending.
    account.SendUnsynced(AccountManager::SyncCallback([&](const Dict* r) { queued += r ? 1 : 100; }), false);
    EXPECT_EQ(sent.size(), 4u);
    reply(R"({"result":"OK"})");
    ASSERT_EQ(sent.size(), 5u);
    // Only what changed after request 3 went out is sent, under dotted keys at a single level.
    EXPECT_EQ(sent[4].body.get("doc").asDocument().keys(), (std::vector<std::string>{"settings.music", "_lut"}));
    reply(R"({"result":"OK"})");
    EXPECT_EQ(queued, 1);
    EXPECT_TRUE(account.InProgress().isEmpty());
}

// The resolve answer names the other device, and its copy is then fetched with viewdoc. An
// untouched new account takes that copy without asking; after a local change the same copy only
// marks the account as needing a decision.
TEST_F(AccountServer, AConflictOnAFreshInstallTakesTheCloudCopyElseThePlayerChooses) {
    int opened = 0;
    services.openResolver = [&](int, const std::string&, const Dict*) { ++opened; };
    start();
    rules.ResolveAccount(true);
    reply(R"({"result":"conflict","conflict":3,"deviceid":"dev B"})");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].url, "http://127.0.0.1:9/api/clientdata/viewdoc?deviceid=dev%20B");
    reply(R"({"_aid":"CLOUDAAAAAAAAAAAAAAAAA","funds":{"gold":999},"progression":{"level":40},"_lut":5})");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 999);
    EXPECT_TRUE(account.IsResolved());

    // Changed here since: the copies are compared and the player asked.
    account.SetValue("funds.gold", 5, nullptr);
    rules.ResolveAccount(false);
    reply(R"({"result":"conflict","conflict":4,"deviceid":"dev B"})");
    reply(R"({"_aid":"CLOUDAAAAAAAAAAAAAAAAA","funds":{"gold":999},"progression":{"level":40},"_lut":5})");
    EXPECT_TRUE(rules.AccountNeedsResolution());
    rules.ChooseAccountProgress();
    EXPECT_EQ(opened, 1);
    // Opening the resolver is enough to clear the flag; the stub here only counts and never
    // reports a choice.
    EXPECT_FALSE(rules.AccountNeedsResolution());
}

TEST_F(AccountServer, BadAnswersAreLoggedAndLeaveTheAccountAsItWas) {
    // 20 << 20 is 20,971,520 spaces. Whitespace between members is valid JSON, so only the size of
    // that body can be the reason to refuse it.
    const std::string big(20u << 20, ' ');
    const struct {
        const char* what;
        std::string body;
        const char* logged;
    } cases[] = {
        {"not JSON", "<html>502</html>", "not a JSON object"},
        {"wrong types", R"({"result":["OK"],"conflict":"x"})", "\"result\" that is a"},
        {"conflict without a device", R"({"result":"conflict","conflict":2})", "without the device"},
        {"20 MB", "{\"result\":\"OK\"," + big + "\"conflict\":0}", "more than the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        // answered is an index into sent, so the two must be reset together.
        answered = 0;
        warnings.clear();
        // Compares pointers, which is true only for the first case. The later cases reuse the
        // account made there.
        start(c.what == cases[0].what);
        const std::optional<std::string> before = file("Account");
        int resolvedEvents = 0;
        account.accountResolvedEvent.on(
            Pellix::EventBus<AccountManager*>::Cb([&](AccountManager* const&) { ++resolvedEvents; }), true);
        rules.ResolveAccount(true);
        reply(c.body);
        EXPECT_TRUE(warned(c.logged)) << (warnings.empty() ? "" : warnings[0]);
        EXPECT_EQ(sent.size(), 1u);  // nothing followed
        EXPECT_FALSE(account.IsResolved());
        EXPECT_FALSE(account.ResolveInProgress());
        // The event marks the end of the attempt, not its success: it fires although IsResolved()
        // is false.
        EXPECT_EQ(resolvedEvents, 1);  // waiting screens go on
        EXPECT_EQ(file("Account"), before);
    }
    // A cloud copy that is no account is not taken either.
    sent.clear();
    answered = 0;
    rules.ResolveAccount(true);
    reply(R"({"result":"conflict","conflict":3,"deviceid":"dev B"})");
    // This copy holds only funds, without the "_aid", "progression" and "_lut" found in the copy
    // that the conflict test accepts.
    reply(R"({"funds":{"gold":1}})");
    EXPECT_TRUE(warned("not an account document"));
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 210);
    EXPECT_FALSE(account.ResolveInProgress());
}

// The same grant arrives twice. The first delivery adds 325 to 210 and sets the marker
// extdata.awarded.g1, which keeps the second from adding more. Both deliveries ask the server to
// delete the grant, and the marker goes once one of those requests succeeds.
TEST_F(AccountServer, AGrantIsAddedOnceAndItsMarkerLastsUntilTheServerDeletedIt) {
    std::vector<std::string> toasts;
    services.showToast = [&](const std::string& a, const std::string&) { toasts.push_back(a); };
    start();
    const std::string aid = *account.AccountID();
    Pellix::Document data(Pellix::Convert::jsonDecode(
        R"({"extdata":{"g1":{"meta":{"source":"friend-invite"},"doc":{"funds":{"gold":325}}}}})").asDocument());
    account._onExternalData("sdata.extdata", aid, "update", &data);
    account._onExternalData("sdata.extdata", aid, "update", &data);
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 535);
    EXPECT_TRUE(account.GetValue<bool>("meta.referralReward", false));
    EXPECT_EQ(toasts.size(), 1u);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/api/serverdata/delextdata?accountid=" + aid);
    EXPECT_FALSE(account.GetValue("extdata.awarded.g1").isNull());
    reply(failure());
    reply(R"({"result":"OK"})");
    EXPECT_TRUE(account.GetValue("extdata.awarded.g1").isNull());

    // The marker is gone by now, so it cannot be what stops this delivery: the account ID that
    // does not match is.
    account._onExternalData("sdata.extdata", "someone else", "update", &data);
    EXPECT_TRUE(warned("no longer matches"));
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 535);
}

TEST_F(AccountServer, GoldAwardsDoubleForMembersOnlyWhenAsked) {
    start();
    const struct {
        int member;
        bool doubled;
        int added;
    } cases[] = {{0, true, 50}, {1, true, 100}, {1, false, 50}};
    for (const auto& c : cases) {
        account.SetValue("meta.subscription_active", c.member, nullptr);
        // Gold carries over from case to case, so each award is measured as a difference.
        const int before = account.GetValue<int>("funds.gold", 0);
        rules.AwardGold(50, "RateGameReward", c.doubled);
        EXPECT_EQ(account.GetValue<int>("funds.gold", 0) - before, c.added);
    }
}

TEST_F(AccountServer, LinkingRewardsOnceAndUnlinkingSendsNoLinkID) {
    int coins = 0;
    services.spawnCoins = [&](int n, auto) { coins += n; };
    start();
    rules.ResolveAccount(true);
    reply(R"({"result":"OK","conflict":0})");
    reply(R"({"result":"OK"})");
    rules.UpdateAccountLinkID("fb&id=1", {10, 20, 0});
    // 210 + 220 = 430, and the coins spawned add up to the same 220.
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 430);
    EXPECT_EQ(coins, 220);
    // A new link leaves the account unresolved, so linking sends another resolve, this time with
    // the link ID.
    ASSERT_EQ(op(2), "clientdata/resolve");
    EXPECT_NE(sent[2].url.find("&linkid=fb%26id%3D1"), std::string::npos) << sent[2].url;
    reply(R"({"result":"OK","conflict":0})");
    rules.UpdateAccountLinkID("fb&id=1", {10, 20, 0});
    EXPECT_EQ(account.GetValue<int>("funds.gold", 0), 430);

    bool unlinked = false;
    rules.UnlinkAccount([&](bool ok) { unlinked = ok; });
    const Sent& u = sent.back();
    EXPECT_EQ(u.url.find("linkid"), std::string::npos) << u.url;
    // Answers the unlink request directly, because reply() would take the oldest open request,
    // which need not be this one.
    u.done(answer(R"({"result":"OK"})"));
    EXPECT_TRUE(unlinked);
    EXPECT_FALSE(account.HasLinkID());
}

} // namespace
