#pragma once
// TesraIdSheet — the Tesra ID sign-in sheet: a popup with the profile name
// and password fields, the avatar a new ID takes (arrows step through the
// game's avatar set), the reason of the last refusal, and two buttons: sign
// in to an existing ID, or create a new one. Closing it cancels the sign-in.
//
//   TesraIdSheet::Open(world, [](std::optional<Credentials> c) { ... });

#include <functional>
#include <optional>
#include <string>

#include "engine/scene/Ref.h"
#include "platform/sdk/TesraIdClient.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class Image;
class Text;
class World;
} // namespace engine
class TextField;

class TesraIdSheet : public PopupWindow {
public:
    using Credentials = Tesra::Sdk::TesraIdClient::Credentials;
    using Answer = std::function<void(std::optional<Credentials>)>;
    static constexpr const char* TEMPLATE = "TesraIdSheet";

    engine::Ref<TextField> nameField;
    engine::Ref<TextField> passwordField;
    engine::Ref<engine::Text> problemText;
    engine::Ref<engine::Image> avatarImage;
    engine::Ref<engine::Button> signInButton;
    engine::Ref<engine::Button> createButton;
    engine::Ref<engine::Button> previousAvatarButton;
    engine::Ref<engine::Button> nextAvatarButton;
    // Why the sheet is shown, when the game asks for the sign-in by itself.
    std::string notice;

    // Makes the sheet on the popup canvas; nullptr without a popup layer.
    static TesraIdSheet* Open(engine::World& world, Answer answer);
    // The open sheet, or nullptr.
    static TesraIdSheet* Current() { return _current.get(); }

    void ShowProblem(const std::string& problem);
    // Closes the sheet after a sign-in (no cancellation is reported).
    void Done();
    void Submit(bool create);
    void StepAvatar(int by);
    const std::string& Picture() const;

    const char* typeName() const override { return "TesraIdSheet"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    Answer _answer;
    bool _finished = false;
    bool _busy = false;
    std::size_t _avatar = 0;
    ButtonBinding _signIn, _create, _prev, _next;
    static inline engine::Ref<TesraIdSheet> _current;
};
