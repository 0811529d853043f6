#pragma once
// Pellix::Object — the payload of buses and contexts that carry "any value":
// often empty (null), a pointer to the sender, a text, or an identity token
// (a const UniqueString*). Empty means null.
//
//   EventBus<Object> appPausedEvent;
//   appPausedEvent.fire(Object(static_cast<DravoApp*>(this)));
//   if (auto app = std::any_cast<DravoApp*>(&payload)) ...

#include <any>

namespace Pellix {

using Object = std::any;

} // namespace Pellix
