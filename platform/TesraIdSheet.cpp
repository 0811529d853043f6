/*
 * Runs the sign-in popup as a conversation with its opener. Submit passes the typed credentials to
 * the stored answer; the opener then calls ShowProblem to allow another try or Done to finish. A
 * sheet destroyed before Done reports a cancellation by answering with no credentials.
 */
#include "platform/TesraIdSheet.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "platform/PellixFB.h"
#include "platform/TextField.h"
#include "ui/PopupManager.h"

TesraIdSheet* TesraIdSheet::Open(engine::World& world, Answer answer) {
    PopupManager* popups = PopupManager::Find(world);
    if (!popups) {
        if (answer) answer(std::nullopt);
        return nullptr;
    }
    // Closed before `_current` is replaced, since Current must still find the old sheet here.
    if (TesraIdSheet* open = Current()) open->closePopup();
    auto* sheet = dynamic_cast<TesraIdSheet*>(popups->CreatePopup(TEMPLATE));
    sheet->_answer = std::move(answer);
    _current = engine::Ref<TesraIdSheet>(sheet);
    return sheet;
}

void TesraIdSheet::awake() {
    PopupWindow::awake();
    _signIn.bind(signInButton.get(), [this] { Submit(false); });
    _create.bind(createButton.get(), [this] { Submit(true); });
    _prev.bind(previousAvatarButton.get(), [this] { StepAvatar(-1); });
    _next.bind(nextAvatarButton.get(), [this] { StepAvatar(1); });
}

void TesraIdSheet::start() {
    PopupWindow::start();
    if (TextField* f = nameField.get()) {
        f->Focus();
        f->onSubmit = [this] {
            if (TextField* p = passwordField.get()) p->Focus();
        };
    }
    if (TextField* f = passwordField.get()) {
        f->password = true;
        f->onSubmit = [this] { Submit(false); };
    }
    // Also clears the text when `notice` is empty. The opener must set `notice` before start runs.
    ShowProblem(notice);
    // A step of 0 keeps the index and just draws the current avatar.
    StepAvatar(0);
}

const std::string& TesraIdSheet::Picture() const { return PellixFB::AvatarNames()[_avatar]; }

void TesraIdSheet::StepAvatar(int by) {
    const auto n = static_cast<long>(PellixFB::AvatarNames().size());
    // The second modulo wraps negative steps: with 8 avatars, -1 from index 0 gives (-1 + 8) % 8 =
    // 7.
    _avatar = static_cast<std::size_t>(((static_cast<long>(_avatar) + by) % n + n) % n);
    if (engine::Image* img = avatarImage.get()) img->setSpritePath(PellixFB::AvatarArt(Picture()));
}

void TesraIdSheet::Submit(bool create) {
    if (_busy || _finished || IsClosing() || !_answer) return;
    ShowProblem(create ? "Creating your Tesra ID..." : "Signing in...");
    // Must follow ShowProblem, which clears the flag. While it is set, further presses are
    // ignored.
    _busy = true;
    Credentials c;
    c.create = create;
    c.name = nameField ? nameField->Value() : std::string();
    c.password = passwordField ? passwordField->Value() : std::string();
    c.picture = Picture();
    Answer answer = _answer;  // the answer may close this sheet
    answer(c);
}

void TesraIdSheet::ShowProblem(const std::string& problem) {
    _busy = false;
    if (engine::Text* t = problemText.get()) t->setText(problem);
}

void TesraIdSheet::Done() {
    // Set before closing, so that onDestroy does not report a cancellation.
    _finished = true;
    closePopup();
}

void TesraIdSheet::onDestroy() {
    // A replaced sheet may be destroyed after its successor is stored; the check keeps it from
    // clearing the new one.
    if (_current.get() == this) _current.reset();
    if (!_finished && _answer) {
        _finished = true;
        // Marked finished and moved out first, so the answer cannot be called a second time from
        // inside its own call.
        Answer answer = std::move(_answer);
        answer(std::nullopt);
    }
    PopupWindow::onDestroy();
}
