#pragma once
// GoldCounter — the player's gold as a number ("1,250") on a text, following
// the flying coins: gold that arrives while coins fly to the counter is
// counted up coin by coin as they land; other gains count up quickly, and
// spending shows at once. Put on the text of a shop button's gold counter.

#include "account/AccountWatcher.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <string>

namespace engine {
class Text;
}
class FlyingGold;

class GoldCounter : public engine::Component {
public:
    static constexpr const char* GOLD_KEY = "funds.gold";
    // How long a gain without coins takes to count up (seconds).
    static constexpr float COUNT_UP_SECONDS = 0.4f;

    engine::Ref<engine::Text> text;  // this object's text unless set

    // "1,250"
    static std::string Format(long long gold);

    long long Shown() const { return static_cast<long long>(_shown + 0.5); }
    long long Target() const { return static_cast<long long>(_target + 0.5); }

    const char* typeName() const override { return "GoldCounter"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void onLanded(int outstanding);
    void watch();
    void show();
    FlyingGold* flyingGold();

    double _shown = 0, _target = 0, _countFrom = 0;
    float _countTime = -1;  // seconds into a count-up; -1: none running
    std::optional<Pellix::AccountWatcher> _watcher;
    engine::Ref<FlyingGold> _flyingGold;
    bool _listening = false;
    long long _lastText = -1;
};
