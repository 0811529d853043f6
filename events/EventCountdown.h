#pragma once
// EventCountdown — a text that counts down to an instant on the server's
// clock: "2d 5h" for days away, "4:05:09" within a day, "Finished" once it
// has passed (the Unix epoch always shows as finished).

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

class EventCountdown : public engine::Component {
public:
    void SetEndTime(int64_t unixMillis);
    int64_t EndTime() const { return _end; }
    static std::string Format(int64_t millisLeft);

    const char* typeName() const override { return "EventCountdown"; }

protected:
    void update() override;

private:
    int64_t _end = 0;
    std::string _shown;
};
