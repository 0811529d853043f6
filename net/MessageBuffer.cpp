/*
 * Holds frames under consecutive indices, where `last` is the oldest index not yet acknowledged
 * and `next` the one the next frame gets. pack and unpack carry both counters along with the
 * frames.
 */
#include "net/MessageBuffer.h"

#include "core/Convert.h"

namespace Pellix {

void MessageBuffer::save(std::string msg) {
    msgs[next] = std::move(msg);
    ++next;
}

// Acknowledgement is cumulative: with frames 2 to 5 held, ack(3) erases 2 and 3 and sets last to
// 4. An index below last is an old acknowledgement and changes nothing.
void MessageBuffer::ack(std::int32_t idx) {
    if (idx < last) return;
    msgs.erase(msgs.begin(), msgs.upper_bound(idx));
    last = idx + 1;
}

void MessageBuffer::resend(const std::function<void(const std::string&)>& sendfn) const {
    for (std::int32_t i = last; i < next; ++i)
        if (auto it = msgs.find(i); it != msgs.end()) sendfn(it->second);
}

Document MessageBuffer::pack() const {
    Document m;
    for (const auto& [idx, text] : msgs) m.set(std::to_string(idx), Convert::base64Encode(text));
    Document out;
    out.set("l", last);
    out.set("m", std::move(m));
    out.set("n", next);
    return out;
}

void MessageBuffer::unpack(const Document& data) {
    last = Convert::ChangeType<std::int32_t>(data.get("l"));
    next = Convert::ChangeType<std::int32_t>(data.get("n"));
    // Frames are added to msgs without clearing it first, so unpack into an empty buffer.
    if (const Value* m = data.find("m"); m && m->isDocument()) {
        for (const auto& member : m->asDocument())
            msgs[Convert::ChangeType<std::int32_t>(Value(member.key))] =
                Convert::base64Decode(Convert::ChangeType<std::string>(member.value));
    }
}

} // namespace Pellix
