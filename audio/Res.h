#pragma once
// A sound asset load request: what events and players refer to. A request
// that has not finished loading (or failed) is skipped by every player.

#include "engine/audio/ClipRequest.h"

#include <memory>

namespace Pellix::Audio {

using Res = std::shared_ptr<engine::ClipRequest>;

inline bool IsLoaded(const Res& res) { return res && res->isLoaded(); }

} // namespace Pellix::Audio
