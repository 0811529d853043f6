#pragma once
// ConfirmCancelPopup — the generic question popup: a title, a body text and
// two buttons. Either button runs its callback (when there is one) and closes
// the popup; only the first press counts.

#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Button;
class GameObject;
class Text;
} // namespace engine

class ConfirmCancelPopup : public PopupWindow {
public:
    struct Config {
        std::string title{};
        std::string body{};
        std::function<void()> onConfirm{};     // may be empty
        std::function<void()> onCancel{};      // may be empty
        std::optional<std::string> confirm{};  // button text; nullopt keeps the template's
        std::optional<std::string> cancel{};
        bool hideCancel = false;
    };

    engine::Ref<engine::Text> textTitle;
    engine::Ref<engine::Text> textBody;
    engine::Ref<engine::Text> textConfirmButton;
    engine::Ref<engine::Text> textCancelButton;
    engine::Ref<engine::Button> buttonConfirm;
    engine::Ref<engine::Button> buttonCancel;
    Config cfg;

    using PopupWindow::Initialize;
    void Initialize(engine::Canvas* parentCanvas, Config config);

    void OnConfirm();
    void OnCancel();

    const char* typeName() const override { return "ConfirmCancelPopup"; }

protected:
    void awake() override;
    void start() override;

private:
    void bindButtons();
    ButtonBinding _confirmBinding, _cancelBinding;
};
