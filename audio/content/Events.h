#pragma once
// The game's table of audio events and the state its behaviours share (the
// music that plays, the letter scale, the combo voice lines already heard).

#include "audio/AudioEvent.h"
#include "audio/Components.h"
#include "audio/ScaleTrack.h"
#include "audio/content/Asset.h"
#include "audio/content/Event.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Audio {

class Main;
class Assets;

using Params = Pellix::Audio::EventParams;

class Events {
public:
    Events();

    // Where all game code plays sounds: the event on the application's audio
    // root. Does nothing before audio has started. Raises
    // Pellix::TypeError for a parameter of the wrong type.
    static void Play(Event e);
    static void Play(Event e, const Params& p);

    void Initialize(Main* am, Assets& assets);
    void PlayEvent(Event e, const Params* p);
    void PlayEvent(Event e, const Params& p) { PlayEvent(e, &p); }
    Pellix::Audio::AudioEvent& operator[](Event e);
    void Update(float dt);

    // The table's shared state.
    std::optional<Event> CurrentMusic() const { return _currentMusic; }
    const Pellix::Audio::ScaleTrack& LetterScale() const { return _letterScale; }
    int HighestLetter() const { return _highestLetter; }
    const std::vector<Asset>& RecentVoiceLines(int tier) const;

    // The combo voice lines of each tier.
    static const std::array<std::vector<Asset>, 6>& ComboTiers();

private:
    void add(Event e, Pellix::Audio::EventComponents components);
    void playComboVoiceLine(const Params& ep);

    std::array<std::unique_ptr<Pellix::Audio::AudioEvent>, kEventCount> _events;
    Main* _am = nullptr;
    std::mt19937 _rand;

    std::optional<Event> _currentMusic;
    Pellix::Audio::ScaleTrack _letterScale;
    int _highestLetter = 0;
    std::map<std::string, std::vector<Asset>> _recentVoiceLines;
};

// Events looked up in a table each time the list is read.
class EventList : public Pellix::Audio::IEventList {
public:
    EventList(Events& table, std::vector<Event> events) : _table(&table), _events(std::move(events)) {}
    std::vector<Pellix::Audio::AudioEvent*> Get() const override;

private:
    Events* _table;
    std::vector<Event> _events;
};

} // namespace Audio
