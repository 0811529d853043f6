#include "ui/TutorialMoments.h"

namespace {
TutorialMoments::Sink& sink() {
    static TutorialMoments::Sink s;
    return s;
}
} // namespace

void TutorialMoments::Install(Sink s) { sink() = std::move(s); }
void TutorialMoments::Uninstall() { sink() = nullptr; }

void TutorialMoments::Report(const std::string& key, const std::string& value, Complete complete) {
    // A copy: the sink may be replaced while it runs.
    if (Sink s = sink()) s(key, value, std::move(complete));
}
