#pragma once
// Pellix::MessageBuffer — the numbered frames a guaranteed channel has sent
// and the server has not acknowledged yet.
//
//   buf.save(frame);        // gets index `next`
//   buf.ack(3);             // releases every frame up to 3
//   buf.resend(send);       // hands the remaining ones over, oldest first

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/Value.h"

namespace Pellix {

class MessageBuffer {
public:
    void save(std::string msg);
    void ack(std::int32_t idx);
    void resend(const std::function<void(const std::string&)>& sendfn) const;
    // {"l": last, "m": {"<index>": Base64 of the frame}, "n": next}.
    Document pack() const;
    void unpack(const Document& data);

    bool isEmpty() const { return last == 0 && next == 0 && msgs.empty(); }

    std::int32_t last = 0;
    std::int32_t next = 0;
    std::map<std::int32_t, std::string> msgs;
};

} // namespace Pellix
