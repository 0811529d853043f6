/*
 * Moves the displayed amount _shown towards _target, the gold in the account. The account watcher
 * changes _target, while update and onLanded move _shown and show writes the text. As long as
 * coins are outstanding the landings do the counting, otherwise update runs a timed count-up. The
 * account and the FlyingGold object may both turn up late, so update keeps trying for the account
 * and flyingGold looks again whenever it is called.
 */
#include "ui/GoldCounter.h"

#include "account/AccountManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Time.h"
#include "ui/FlyingGold.h"
#include "ui/UiServices.h"

#include <algorithm>
#include <cmath>

namespace {

Pellix::AccountManager* account() { return UiServices::LoadedAccount(); }

double gold() {
    auto* acc = account();
    return acc ? acc->GetValue<double>(GoldCounter::GOLD_KEY, 0.0) : 0.0;
}


} // namespace

std::string GoldCounter::Format(long long v) {
    bool neg = v < 0;
    std::string digits = std::to_string(neg ? -v : v);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in when the digits left are a multiple of three. In 1250 that is before the
        // 2, giving 1,250.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<size_t>(i)];
    }
    return neg ? "-" + out : out;
}

FlyingGold* GoldCounter::flyingGold() {
    if (!_flyingGold) _flyingGold = FlyingGold::Find(world());
    FlyingGold* fg = _flyingGold.get();
    if (fg && !_listening) {
        fg->OnCoinLanded.on(Pellix::EventBus<int>::Cb(this, &GoldCounter::onLanded));
        _listening = true;
    }
    return fg;
}

void GoldCounter::start() {
    if (!text) text = getComponent<engine::Text>();
    watch();
    flyingGold();
    show();
}

// Starts following the account once it is loaded.
void GoldCounter::watch() {
    if (_watcher) return;
    auto* acc = account();
    if (!acc) return;
    // Both start at the current balance, so loading the account does not count up from zero.
    _shown = _target = gold();
    _watcher = acc->watch<double>(GOLD_KEY, Pellix::Callback<const Pellix::AccountModification<double>&>(
                                                this, &_watcher, [this](const Pellix::AccountModification<double>& m) {
                                                    _target = m.value.value_or(0.0);
                                                }));
}

void GoldCounter::onLanded(int outstanding) {
    if (_target <= _shown) return;
    // Each landing takes an equal share of the gap. Going from 100 to 160 with three coins, the
    // first leaves 2 outstanding and adds 60 / 3 = 20, the next adds 40 / 2 = 20, and the last
    // sets the target exactly.
    if (outstanding <= 0) _shown = _target;
    else _shown += (_target - _shown) / (outstanding + 1);
    _countTime = -1;
    show();
}

void GoldCounter::update() {
    watch();
    if (_target < _shown) {
        _shown = _target;  // spending shows at once
        _countTime = -1;
    } else if (_target > _shown) {
        FlyingGold* fg = flyingGold();
        bool coinsComing = fg && fg->CoinsOutstanding() > 0;
        if (coinsComing) {
            _countTime = -1;  // the landings move the number
        } else {
            if (_countTime < 0) {
                _countTime = 0;
                // The starting value is fixed once per count-up, because the curve below is
                // measured from it and not from the moving _shown.
                _countFrom = _shown;
            }
            _countTime += static_cast<float>(engine::Time::deltaTime);
            float t = std::min(1.0f, _countTime / COUNT_UP_SECONDS);
            // Fast at first, then slowing. Halfway through the time the factor is 0.75, so 100 to
            // 200 shows 175.
            _shown = _countFrom + (_target - _countFrom) * (1 - (1 - t) * (1 - t));
            if (t >= 1) {
                _shown = _target;
                _countTime = -1;
            }
        }
    }
    show();
}

void GoldCounter::show() {
    long long v = Shown();
    if (v == _lastText) return;
    _lastText = v;
    if (auto* t = text.get()) t->setText(Format(v));
}

void GoldCounter::onDestroy() {
    // The watcher's callback writes to this object, so it has to stop before the object goes.
    if (_watcher) {
        _watcher->stop();
        _watcher.reset();
    }
    if (auto* fg = _flyingGold.get(); fg && _listening) fg->OnCoinLanded.off(Pellix::EventBus<int>::Cb(this, &GoldCounter::onLanded));
    _listening = false;
}
