#pragma once
// The loading screen: fills "Loading/ProgressBar" while the account is made
// ready and the packaged content is loaded, then sends a new player straight
// into the first campaign puzzle and everyone else to the title screen.
//
// The bar grows by frame time / 0.66 s towards its target: 0.5 until the
// account is resolved, then 1. Loading is finished when the level manager has
// loaded both playlists and the word list is ready: the first puzzle checks
// guesses against it, and its files may arrive after the playlists on a slow
// machine. When the bar is full and loading finished, the completion step
// runs on the next frame.
//
// A packaged file that cannot be read stops the loading: the screen shows a
// message naming the file (the child "Message") and the log gets it too.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Pellix {
class AccountManager;
}
namespace engine {
class Slider;
class Text;
} // namespace engine

class LoadingScreen : public engine::Component {
public:
    static constexpr double FILL_SECONDS = 0.66;

    bool AccountResolved() const { return _accountResolved; }
    bool LoadingFinished() const { return _loadingFinished; }
    bool Completed() const { return _completed; }
    // The account is settled and the packaged content is still being read
    // and parsed on other threads (headless runs hold their clock meanwhile).
    bool WaitingOnContent() const { return _accountResolved && !_loadingFinished && _error.empty(); }
    const std::string& Error() const { return _error; }

    const char* typeName() const override { return "LoadingScreen"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void OnAccountResolved();
    void OnAccountResolvedEvent(Pellix::AccountManager* const&);
    void OnPlaylistsLoaded(const bool&);
    void OnCompletionFrame(const std::string&);
    void Complete();
    void Fail(const std::string& message);

    engine::Ref<engine::Slider> _bar;
    float _target = 0.0f;
    bool _accountResolved = false;
    bool _playlistsLoaded = false;
    bool _wordsReady = false;
    bool _loadingFinished = false;
    bool _completionQueued = false;
    bool _completed = false;
    std::string _error;
};
