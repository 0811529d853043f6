#pragma once
// The dictionary of valid guesses: every entry of "corpus.txt" and
// "corpus_bonus.txt". A valid word that is not on the board is a bonus word.
//
// The stepwise loading task fetches the two files and hands their texts in:
//
//   if (wordList.IsInitialized()) done;
//   wordList.AddWordList(<text of corpus.txt>);
//   wordList.AddWordList(<text of corpus_bonus.txt>);
//   wordList.CompleteInitialization();   // buffered actions run here

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/WordSet.h"
#include "engine/jobs/JobPool.h"
#include "engine/tasks/Task.h"

class WordListMgr {
public:
    using Action = std::function<void(WordListMgr&)>;
    static constexpr const char* CORPUS_FILE = "corpus.txt";
    static constexpr const char* BONUS_FILE = "corpus_bonus.txt";

    // True when the lower-cased `word` is in the dictionary. Before loading has
    // completed raises Pellix::InvalidOperationError
    // "WordListMgr isn't initialized yet. Consider using OnReady".
    bool IsValidWord(std::string_view word) const;

    // Runs action(*this) at once when initialised, else when loading completes.
    void OnReady(Action action);

    bool IsInitialized() const { return _initialized; }
    // Starts reading "corpus.txt" and then "corpus_bonus.txt" from the
    // packaged content, checking (CheckWordList) and indexing them, on a
    // background job (LevelMgrLoading.cpp): the start-up calls it while the
    // screens are built. Does nothing when initialised or already reading.
    void Preload();
    // Stepwise task: Preload() unless already reading, then waits for the
    // job and completes the initialisation. Does nothing when already
    // initialised. An unreadable or damaged file raises ContentFileError
    // inside the task.
    engine::Task InitializeAsync();
    // Adds every piece of `text` between line feeds, unchanged (no trimming,
    // no case change). The dictionary never changes once initialised: adding
    // then raises Pellix::InvalidOperationError.
    void AddWordList(std::string text);
    // Refuses (ContentFileError naming `fileName`) a word list that holds no
    // word, or bytes that are no text (a NUL, a control character other than
    // tab and line ends, invalid UTF-8): a damaged or wrong file.
    static void CheckWordList(std::string_view fileName, std::string_view text);
    // Marks the dictionary ready and runs the buffered actions in order.
    void CompleteInitialization();

    const WordSet& validWords() const { return _validWords; }

private:
    WordSet _validWords;
    engine::JobHandle<engine::FunctionJob<void>> _loading;  // Preload's job
    std::shared_ptr<WordSet> _loadingWords;                 // the set it fills
    std::vector<Action> _bufferedActions;
    bool _initialized = false;
};
