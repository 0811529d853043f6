#pragma once
// The tutorial steps' file: a JSON array of step objects (see
// assets/tutorials.json). A list field ("triggers", "objectInfo", "tiles",
// an arrow's "offset") may hold a single value instead of an array.
//
// Anything the steps cannot be read from — text that is not JSON, a step
// without an id, a trigger of an unknown moment or of neither "start" nor
// "end", a field of the wrong type — is a TutorialFileError whose message
// names the file and the step.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tutorial/Tutorial.h"

class TutorialFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TutorialFile {
    static constexpr const char* FILE_NAME = "tutorials.json";
    // The moments the game reports.
    static const std::vector<std::string>& TriggerKeys();

    static std::vector<Tutorial> Parse(std::string_view text, const std::string& fileName = FILE_NAME);
};
