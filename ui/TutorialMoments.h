#pragma once
// TutorialMoments — where the screens report the moments a tutorial step may
// start or end on ("onWordGuessed" with the word, "onButtonPressed" with the
// button's name, ...). The application installs the tutorial manager behind
// it; the screens only report, never wait for an answer:
//
//   TutorialMoments::Report("onButtonPressed", "ShuffleButton");
//   TutorialMoments::Report("onButtonPressed", "PowerUp2Button", [] { /* the step it started is gone */ });
//
// Nothing happens while no tutorial is installed.

#include <functional>
#include <string>

struct TutorialMoments {
    using Complete = std::function<void()>;
    using Sink = std::function<void(const std::string& key, const std::string& value, Complete complete)>;

    static void Install(Sink sink);
    static void Uninstall();
    static void Report(const std::string& key, const std::string& value, Complete complete = {});
};
