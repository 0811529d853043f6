/*
 * Builds the request target for a client-data operation of one device and account. Values are
 * inserted without escaping, so callers pass text that already fits a URL query.
 */
#pragma once
// Helpers of the server's tests.

#include <string>

#include "tests/support/TestServer.h"

namespace tesra::testing {

// "/api/clientdata/<op>?deviceid=..&accountid=..[&linkid=..]"
inline std::string accountTarget(const std::string& op, const std::string& device, const std::string& account,
                                 const std::string& link) {
    std::string t = "/api/clientdata/" + op + "?deviceid=" + device + "&accountid=" + account;
    if (!link.empty()) t += "&linkid=" + link;
    return t;
}

} // namespace tesra::testing
