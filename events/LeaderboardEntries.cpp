/*
 * Turns a sorted Leaderboard into rows made from a template and lets the player change their own
 * name and avatar from their row. Initialize builds the whole list; UpdateMyEntries later
 * refreshes just the player's row and its pinned copy, and update() switches that copy on and off.
 * A tap on either one opens the chooser popup, whose Submit stores the choice through
 * EventsManager and then calls back through the button to the list, so the change shows without a
 * rebuild. Rows, list, button and popup refer to one another through engine::Ref and test it
 * before use, because any of them may be destroyed first.
 */
#include "events/LeaderboardEntries.h"

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "account/AccountManager.h"
#include "audio/content/Events.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "events/EventsManager.h"
#include "events/EventsServices.h"
#include "events/Leaderboard.h"
#include "events/ProfileCache.h"
#include "ui/PopupManager.h"
#include "ui/TutorialMoments.h"

using engine::GameObject;

namespace {

// A missing object or Text component is skipped silently, so a row template may leave out panels
// it does not need.
void setText(GameObject& root, const std::string& path, const std::string& text) {
    if (GameObject* o = root.find(path))
        if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
}

void setActive(GameObject& root, const std::string& path, bool on) {
    if (GameObject* o = root.find(path)) o->setActive(on);
}

// The avatars of a row's "ImagePanel": its numbered children.
int avatarCount(GameObject& row) {
    // Only names made of digits count, so "FacebookPic" and "Edit" stay out: children "0", "1",
    // "2", "Edit" and "FacebookPic" give 3. UpdateEntry uses the result as the modulus for avatar
    // numbers.
    GameObject* panel = row.find("ImagePanel");
    if (!panel) return 0;
    int n = 0;
    for (auto& c : panel->children())
        if (!c->name().empty() && c->name().find_first_not_of("0123456789") == std::string::npos) ++n;
    return n;
}

// An id of 0 or more shows the child of that name, a negative one shows "Edit" instead, and an id
// with no matching child shows nothing. The profile picture goes off in every case, so a caller
// that wants it must switch it on afterwards.
void showAvatar(GameObject& row, int imgId) {
    GameObject* panel = row.find("ImagePanel");
    if (!panel) return;
    for (auto& c : panel->children()) {
        const std::string& n = c->name();
        if (n == "FacebookPic") c->setActive(false);
        else if (n == "Edit") c->setActive(imgId < 0);
        else c->setActive(imgId >= 0 && n == std::to_string(imgId));
    }
}

// A social-network picture on the row, in the place of its avatar.
void showProfilePicture(GameObject& row, const std::function<void(engine::Image&)>& put) {
    GameObject* pic = row.find("ImagePanel/FacebookPic");
    auto* img = pic ? pic->getComponent<engine::Image>() : nullptr;
    // Leaves before anything is switched, so a row without a picture slot keeps its avatar.
    if (!img) return;
    put(*img);
    // The -2 hides the numbered avatars but also turns "Edit" on and the picture off. The next two
    // lines undo that, so they have to come after this call.
    showAvatar(row, -2);
    setActive(row, "ImagePanel/Edit", false);
    pic->setActive(true);
}

void showProfileAvatar(GameObject& row, const std::string& art) {
    // Capturing art by reference works because showProfilePicture calls the function before it
    // returns and does not keep it.
    showProfilePicture(row, [&art](engine::Image& img) { img.setSpritePath(art); });
}

} // namespace

// May be called again for another board: the old rows are destroyed first and every reference to
// them is reset. With a null board or an unknown template the list ends up empty with its anchor
// hidden.
void LeaderboardEntries::Initialize(const Leaderboard* leaderboard) {
    GameObject* content = gameObject().find("Viewport/Content");
    if (!content) content = &gameObject();
    for (auto& r : _rows)
        if (GameObject* o = r.get()) world().destroy(o);
    _rows.clear();
    myEntry = nullptr;
    // Kept as a plain pointer that UpdateMyEntries reads later, so the board must outlive this
    // list or be replaced by another Initialize call.
    _leaderboard = leaderboard;
    anchorEntry = gameObject().find("AnchorEntry");
    if (GameObject* a = anchorEntry.get()) a->setActive(false);
    // Stays false until all rows exist, which keeps update() idle on the early return below.
    initialized = false;
    if (!leaderboard || !world().hasTemplate(rowTemplate)) return;
    // Without a public id this is empty, and then no row counts as the player's own, not even one
    // whose Pid is empty too.
    _myPid = EventsServices::Account().PublicID().value_or("");
    _myRank = leaderboard->Rank();
    const auto& entries = leaderboard->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const LeaderboardEntry& entry = entries[i];
        const bool mine = !_myPid.empty() && entry.Pid == _myPid;
        // Long boards show their top rows and the player's own.
        if (i >= MAX_ROWS && !mine) continue;
        // Rank is the position in the sorted entries, counted from 1. The loop skips rather than
        // stops at MAX_ROWS: a player at index 240 still gets "Row241", as the 101st row.
        const int rank = static_cast<int>(i) + 1;
        GameObject* row = world().instantiate(rowTemplate, content);
        row->setName("Row" + std::to_string(rank));
        _rows.emplace_back(row);
        if (mine) {
            if (auto* img = row->getComponent<engine::Image>()) img->setColor(engine::Color::parse(playerBG).value_or(engine::Color::white()));
            myEntry = row;
            // The anchor is a second copy of the player's row, filled by the same InitializeEntry
            // and just as editable. It stays hidden here; update() decides when it shows.
            if (GameObject* a = anchorEntry.get()) {
                if (auto* img = a->getComponent<engine::Image>()) img->setColor(engine::Color::parse(playerBG).value_or(engine::Color::white()));
                InitializeEntry(*a, *leaderboard, entry, rank);
                if (auto* b = a->getComponent<LeaderboardEntryButton>()) b->SetEditable(this);
            }
            if (auto* b = row->getComponent<LeaderboardEntryButton>()) b->SetEditable(this);
        }
        InitializeEntry(*row, *leaderboard, entry, rank);
    }
    initialized = true;
}

void LeaderboardEntries::InitializeEntry(GameObject& row, const Leaderboard& lb, const LeaderboardEntry& entry, int rank) {
    // Place: a badge of its own for the top ranks, the number otherwise.
    GameObject* badge = row.find("PlacePanel/" + std::to_string(rank));
    // Switches on the badge that matches and the other two off, which matters for the anchor
    // because it is reused between boards. Where no badge object exists the number is shown: rank
    // 7 finds no "PlacePanel/7" in a template with three badges and prints "7".
    for (int top = 1; top <= 3; ++top) setActive(row, "PlacePanel/" + std::to_string(top), top == rank);
    setActive(row, "PlacePanel/Text", !badge);
    if (!badge) setText(row, "PlacePanel/Text", std::to_string(rank));
    UpdateEntry(row, entry);
    // Prize of this rank.
    if (GameObject* prizes = row.find("PrizePanel"))
        for (auto& c : prizes->children()) c->setActive(false);
    // Prizes are keyed from 0, so rank 1 asks for index 0. An amount below 1 leaves every prize
    // panel hidden.
    const auto [name, amount] = lb.GetPrize(rank - 1);
    if (amount >= 1) {
        // Gold has art per place, with ranks past 3 sharing the third: rank 1 looks for "gold1",
        // rank 5 for "gold3". If that panel is missing, plain "gold" is tried, and a fund without
        // any panel shows nothing.
        std::string panel = "PrizePanel/" + name + (name == "gold" ? std::to_string(std::min(rank, 3)) : std::string());
        if (!row.find(panel)) panel = "PrizePanel/" + name;
        if (GameObject* p = row.find(panel)) {
            p->setActive(true);
            setText(*p, "Text", "x" + std::to_string(amount));
        }
    }
}

// Fills the parts that can change after the row is built: name, colour, score and picture. Place
// and prize are left to InitializeEntry, so a changed rank needs a new Initialize.
void LeaderboardEntries::UpdateEntry(GameObject& row, const LeaderboardEntry& entry) {
    const bool mine = !_myPid.empty() && entry.Pid == _myPid;
    // Marks the player's own row while no tournament name is stored, so that the prompt shown in
    // place of a name gets its own text colour.
    const bool unnamed = mine && EventsServices::Account().GetValue<std::string>("eventUserName", "").empty();
    setText(row, "NamePanel/Text", entry.getDisplayName());
    if (GameObject* t = row.find("NamePanel/Text"))
        if (auto* text = t->getComponent<engine::Text>()) text->setColor(unnamed ? engine::Color{0.45f, 0.28f, 0.88f, 1} : engine::Color{0.23f, 0.18f, 0.36f, 1});
    setText(row, "StarPanel/TournamentCounter/Counter/Text", std::to_string(entry.Score));
    // The floor of 1 keeps the modulus in getIcon from being zero when the row has no numbered
    // avatars. With 3 avatars, another player's Img of 7 becomes 1.
    const int imgId = entry.getIcon(std::max(avatarCount(row), 1));
    showAvatar(row, imgId);
    // Comes last because a linked profile's name and picture replace the ones just set.
    LoadProfileData(entry, row, imgId);
}


void LeaderboardEntries::LoadProfileData(const LeaderboardEntry& entry, GameObject& row, int) {
    // A linked player's name and picture: from the cache, else asked of the
    // social network once and cached (the cache checks what arrives) before
    // it is shown. The row may be gone by the time an answer comes.
    if (entry.Fbid.empty()) return;
    const bool mine = !_myPid.empty() && entry.Pid == _myPid;
    // An unlinked player keeps the tournament name and chosen avatar, even if the entry still
    // carries a social id.
    if (mine && !EventsServices::Account().HasLinkID()) return;
    const std::string fbid = entry.Fbid;
    // The callbacks below hold this Ref and a copy of the id, since neither row nor entry is sure
    // to exist when an answer arrives.
    const engine::Ref<GameObject> kept(&row);
    const EventsServices& services = EventsServices::Get();
    // An empty cached name counts as a miss, so it is asked for again.
    if (auto name = ProfileCache::Name(fbid); name && !name->empty()) {
        setText(row, "NamePanel/Text", *name);
    } else if (services.fetchName) {
        // The answer is shown as read back from the cache, never as received. On a null answer or
        // a failed store the row keeps the name it has.
        services.fetchName(fbid, [kept, fbid](const std::string* untrusted) {
            if (!untrusted || !ProfileCache::StoreName(fbid, *untrusted)) return;
            auto safe = ProfileCache::Name(fbid);
            if (GameObject* r = kept.get(); r && safe && !safe->empty()) setText(*r, "NamePanel/Text", *safe);
        });
    }
    // Sources are tried in order: a cached bitmap, then the artwork of a cached avatar name, then
    // a request. The request delivers a picture name, which is why its answer goes to StoreAvatar
    // and not StorePicture.
    if (auto picture = ProfileCache::Picture(fbid)) {
        showProfilePicture(row, [&](engine::Image& img) {
            img.setSprite(engine::Sprite::fromEncoded(picture->encodePng(), "pic-" + fbid));
        });
    } else if (auto art = ProfileCache::AvatarArt(fbid)) {
        showProfileAvatar(row, *art);
    } else if (services.fetchPic) {
        services.fetchPic(fbid, [kept, fbid](const std::string* untrusted) {
            if (!untrusted || !ProfileCache::StoreAvatar(fbid, *untrusted)) return;
            auto checked = ProfileCache::AvatarArt(fbid);
            if (GameObject* r = kept.get(); r && checked) showProfileAvatar(*r, *checked);
        });
    }
}

// Looks the entry up afresh by Pid, so it picks up a new score as well as an edited name. Does
// nothing visible if the player has no row.
void LeaderboardEntries::UpdateMyEntries() {
    if (!_leaderboard) return;
    for (const auto& e : _leaderboard->Entries())
        if (e.Pid == _myPid) {
            if (GameObject* r = myEntry.get()) UpdateEntry(*r, e);
            if (GameObject* a = anchorEntry.get()) UpdateEntry(*a, e);
        }
}

void LeaderboardEntries::update() {
    // The own row pinned: the anchor shows while the real row is below the
    // anchor's top edge (scrolled out of view); rows that the anchor covers
    // are hidden.
    if (!initialized) return;
    GameObject* anchor = anchorEntry.get();
    GameObject* mine = myEntry.get();
    if (!anchor || !mine) return;
    // Returns the top and bottom edge of an object in world space. The two corners are ordered by
    // value, so it does not matter which of them maps higher.
    const auto span = [](GameObject& o) {
        const float a = o.rect().localToWorld(o.rect().rect().min()).y, b = o.rect().localToWorld(o.rect().rect().max()).y;
        return std::pair<float, float>{std::min(a, b), std::max(a, b)};  // window y grows down
    };
    // With the anchor's top at 900, a row whose bottom is at 960 turns the anchor on, while one
    // ending at 900 leaves it off. The extra 0.5 stops rounding from flipping it when the edges
    // just touch.
    const bool below = span(*mine).second > span(*anchor).first + 0.5f;
    if (anchor->activeSelf() != below) anchor->setActive(below);
}

// ---- the player's own row: the tournament name and avatar chooser -----------

void LeaderboardEntryButton::awake() {
    _click.bind(gameObject().getComponent<engine::Button>(), [this] { onClicked(); });
}

// The list calls this for the player's row and the anchor; a button that never gets the call
// ignores taps. Passing null makes it inert again.
void LeaderboardEntryButton::SetEditable(LeaderboardEntries* list) {
    _editable = list != nullptr;
    _lbEntries = list;
}

void LeaderboardEntryButton::onClicked() {
    // A linked player's name and picture come from the social network.
    if (!_editable || EventsServices::Account().HasLinkID()) return;
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    PopupManager* popups = PopupManager::Find(world());
    EventsManager* events = EventsManager::Current();
    if (!popups || !events) return;
    auto* popup = dynamic_cast<TournamentEditProfilePopup*>(popups->CreatePopup(editProfileTemplate));
    if (!popup) return;
    const std::string name = events->GetUserName();
    // The name serves as placeholder text, not as typed input, so saving without typing does not
    // store "Enter Name Here". An image number of -1 makes the popup preselect an avatar at
    // random.
    popup->Initialize(this, name.empty() ? "Enter Name Here" : name, std::to_string(events->GetUserImage()));
    TutorialMoments::Report("onButtonPressed", gameObject().name());
}

void LeaderboardEntryButton::UpdateLeaderboard() {
    if (LeaderboardEntries* list = _lbEntries.get()) list->UpdateMyEntries();
}

GameObject* TournamentEditProfilePopup::AvatarList() { return gameObject().find("Panel/Avatars"); }

void TournamentEditProfilePopup::awake() {
    PopupWindow::awake();
    GameObject* submit = gameObject().find("Panel/Buttons/SubmitButton");
    _submit.bind(submit ? submit->getComponent<engine::Button>() : nullptr, [this] { Submit(); });
    setText(gameObject(), "Panel/Buttons/SubmitButton/Text", "SAVE");
    if (GameObject* list = AvatarList())
        for (auto& c : list->children())
            if (auto* b = c->getComponent<engine::Button>()) {
                GameObject* cell = c.get();
                engine::Ref<GameObject> ref(cell);
                // The handler holds a Ref to its cell, so a cell destroyed in the meantime is
                // ignored.
                b->onClick.add([this, ref] {
                    if (GameObject* o = ref.get()) AvatarClicked(*o);
                });
            }
    if (auto* e = world().engine()) {
        // Input belongs to the engine and outlives the popup. The handlers therefore hold a Ref to
        // it, ignore input while it is closing, and keep their ids for removal in onDestroy.
        _textId = e->input().onText.add([self = engine::Ref<TournamentEditProfilePopup>(this)](std::string_view typed) {
            TournamentEditProfilePopup* p = self.get();
            if (!p || p->IsClosing()) return;
            std::string next = ProfileCache::SafeName(p->_typed + std::string(typed));
            p->_typed = next;
            p->ShowTyped();
        });
        _keyId = e->input().onKey.add([self = engine::Ref<TournamentEditProfilePopup>(this)](engine::Key k) {
            TournamentEditProfilePopup* p = self.get();
            if (!p || p->IsClosing()) return;
            if (k == engine::Key::Backspace && !p->_typed.empty()) {
                // Drop the last code point.
                size_t i = p->_typed.size() - 1;
                while (i > 0 && (static_cast<unsigned char>(p->_typed[i]) & 0xC0) == 0x80) --i;
                // UTF-8 continuation bytes look like 10xxxxxx, so the loop above steps back to the
                // lead byte. For "Zoë" (5A 6F C3 AB) i goes from 3 to 2, and the erase leaves "Zo"
                // rather than half a character.
                p->_typed.erase(i);
                p->ShowTyped();
            } else if (k == engine::Key::Enter) {
                p->Submit();
            }
        });
    }
}

void TournamentEditProfilePopup::onDestroy() {
    if (auto* e = world().engine()) {
        e->input().onText.remove(_textId);
        e->input().onKey.remove(_keyId);
    }
    PopupWindow::onDestroy();
}

// _originalIconId keeps the number passed in even when a random one is picked. Submit then sees a
// difference and saves the pick: with "-1" passed and "4" drawn, 4 is stored unless the player
// chooses another.
void TournamentEditProfilePopup::Initialize(LeaderboardEntryButton* parent, const std::string& name, const std::string& iconId) {
    _parent = parent;
    _name = name;
    _originalIconId = iconId;
    IconId = iconId;
    GameObject* list = AvatarList();
    if (iconId == "-1" && list && !list->children().empty()) {
        static std::mt19937 rng{std::random_device{}()};
        const auto& cells = list->children();
        GameObject* pick = cells[std::uniform_int_distribution<size_t>(0, cells.size() - 1)(rng)].get();
        // A cell's avatar number is the name of its first child; ShowSelection and AvatarClicked
        // read it the same way.
        if (!pick->children().empty()) IconId = pick->children().front()->name();
    }
    ShowTyped();
    ShowSelection();
}

// Draws again what Initialize drew, so the popup looks right whichever of the two runs first.
void TournamentEditProfilePopup::start() {
    PopupWindow::start();
    ShowTyped();
    ShowSelection();
}

void TournamentEditProfilePopup::ShowTyped() {
    setActive(gameObject(), "Panel/Input/Placeholder", _typed.empty());
    setText(gameObject(), "Panel/Input/Placeholder", _name);
    setText(gameObject(), "Panel/Input/Text", _typed);
}

void TournamentEditProfilePopup::ShowSelection() {
    GameObject* list = AvatarList();
    if (!list) return;
    for (auto& c : list->children()) {
        const bool selected = !c->children().empty() && c->children().front()->name() == IconId;
        // Changes the alpha of the cell's own image instead of deactivating the cell, which would
        // also hide the avatar inside it and stop its button.
        if (auto* img = c->getComponent<engine::Image>()) img->setAlpha(selected ? 1.0f : 0.0f);
    }
}

void TournamentEditProfilePopup::AvatarClicked(GameObject& avatarEntry) {
    if (avatarEntry.children().empty()) return;
    // Nothing is stored yet; the choice takes effect in Submit.
    IconId = avatarEntry.children().front()->name();
    ShowSelection();
}

void TournamentEditProfilePopup::Submit() {
    // Enter and the button both lead here, so a second trigger during closing must not save again.
    if (IsClosing()) return;
    EventsManager* events = EventsManager::Current();
    if (events) {
        // With nothing typed the stored name stays as it was.
        if (!_typed.empty()) events->SetUserName(_typed);
        // The digit test and the limit of five characters keep std::stoi from throwing, as the
        // largest value is 99999. They also stop "-1" from being stored.
        if (IconId != _originalIconId && !IconId.empty() && IconId.find_first_not_of("0123456789") == std::string::npos &&
            IconId.size() < 6)
            events->SetUserImage(std::stoi(IconId));
    }
    // Has to follow the two setters, because the refreshed row reads the values they store.
    if (LeaderboardEntryButton* b = _parent.get()) b->UpdateLeaderboard();
    closePopup();
}
