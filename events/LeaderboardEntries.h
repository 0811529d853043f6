#pragma once
// LeaderboardEntries — the leaderboard list of the standings and results
// popups: one row per entry in rank order under "Viewport/Content" (at most
// MAX_ROWS, plus the player's own row wherever it ranks), place badges and
// prizes for the top ranks, and the player's own row pinned at the bottom
// ("AnchorEntry") while the real one is scrolled out of view below.
//
// LeaderboardEntryButton (on every row) opens the tournament name and avatar
// chooser from the player's own row; TournamentEditProfilePopup is that
// chooser.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

class Leaderboard;
struct LeaderboardEntry;

class LeaderboardEntries : public engine::Component {
public:
    static constexpr size_t MAX_ROWS = 100;

    std::string rowTemplate = "LeaderboardRow";
    std::string playerBG = "#ffe9a8";
    std::string normalBG = "#ffffff";

    void Initialize(const Leaderboard* leaderboard);
    void UpdateMyEntries();
    int Rows() const { return static_cast<int>(_rows.size()); }
    engine::GameObject* MyEntry() const { return myEntry.get(); }
    engine::GameObject* AnchorEntry() const { return anchorEntry.get(); }

    const char* typeName() const override { return "LeaderboardEntries"; }

    engine::Ref<engine::GameObject> myEntry, anchorEntry;
    bool initialized = false;

protected:
    void update() override;

private:
    void InitializeEntry(engine::GameObject& row, const Leaderboard& lb, const LeaderboardEntry& entry, int rank);
    void UpdateEntry(engine::GameObject& row, const LeaderboardEntry& entry);
    void LoadProfileData(const LeaderboardEntry& entry, engine::GameObject& row, int defaultImgId);
    std::vector<engine::Ref<engine::GameObject>> _rows;
    const Leaderboard* _leaderboard = nullptr;
    std::string _myPid;
    int _myRank = 0;
};

class LeaderboardEntryButton : public engine::Component {
public:
    std::string editProfileTemplate = "TournamentEditProfilePopup";
    void SetEditable(LeaderboardEntries* list);
    bool Editable() const { return _editable; }
    void onClicked();
    void UpdateLeaderboard();
    const char* typeName() const override { return "LeaderboardEntryButton"; }

protected:
    void awake() override;

private:
    ButtonBinding _click;
    bool _editable = false;
    engine::Ref<LeaderboardEntries> _lbEntries;
};

class TournamentEditProfilePopup : public PopupWindow {
public:
    void Initialize(LeaderboardEntryButton* parent, const std::string& name, const std::string& iconId);
    // The name typed so far (keyboard letters; Backspace, Enter submits).
    const std::string& Typed() const { return _typed; }
    void Type(const std::string& text) { _typed = text; ShowTyped(); }
    void AvatarClicked(engine::GameObject& avatarEntry);
    void Submit();
    // The avatar number chosen (pre-selected at random when none was).
    std::string IconId;
    const char* typeName() const override { return "TournamentEditProfilePopup"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void ShowSelection();
    void ShowTyped();
    engine::GameObject* AvatarList();
    std::string _typed;  // the name typed so far
    int _textId = 0, _keyId = 0;
    engine::Ref<LeaderboardEntryButton> _parent;
    std::string _name, _originalIconId;
    ButtonBinding _submit;
};
