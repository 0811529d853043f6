#pragma once
// A packaged content file that cannot be read or parsed. The message names the
// file and the reason ("Cannot read Campaign.playlist.json: ..."), so the
// loading screen can show it as it stands.

#include <string>

#include "core/Errors.h"

class ContentFileError : public Pellix::Error {
public:
    ContentFileError(std::string file, std::string reason)
        : Pellix::Error("Cannot read " + file + ": " + reason), _file(std::move(file)),
          _reason(std::move(reason)) {}

    const std::string& file() const { return _file; }
    const std::string& reason() const { return _reason; }

private:
    std::string _file;
    std::string _reason;
};
