// POST /log: a device's telemetry chunk, a JSON array of records (objects,
// or null for a line the device could not decode). The chunk is stored whole,
// with its device and arrival time, before the answer; a chunk the device
// sent before is answered without being stored again.

#include "server/ContentHash.h"
#include "server/Ids.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

// Devices send chunks of about 50 KB; one record may make a chunk larger.
constexpr size_t kLogBodyLimit = 4 * 1024 * 1024;

// The device every record names in meta."@device_id"; BadRequest when a
// record names another, or a device id is malformed, or none does.
std::string deviceOf(const nlohmann::json& records) {
    std::string device;
    for (const auto& record : records) {
        if (record.is_null()) continue;
        if (!record.is_object()) throw BadRequest("a record is neither an object nor null");
        auto meta = record.find("meta");
        if (meta == record.end() || !meta->is_object()) continue;
        auto id = meta->find("@device_id");
        if (id == meta->end()) continue;
        if (!id->is_string() || !isDeviceId(id->get_ref<const std::string&>()))
            throw BadRequest("\"@device_id\" is not a device id");
        if (device.empty()) {
            device = id->get<std::string>();
        } else if (device != id->get_ref<const std::string&>()) {
            throw BadRequest("records of more than one device in one chunk");
        }
    }
    if (device.empty()) throw BadRequest("no record names its device");
    return device;
}

} // namespace

void registerLogRoutes(Router& router, Services& services) {
    router.add(
        "POST", "/log",
        [&services](const HttpRequest& r) {
            const nlohmann::json records = jsonBody(r);
            if (!records.is_array()) throw BadRequest("the body is not a JSON array");
            if (records.empty()) return HttpResponse::json({{"result", "OK"}, {"stored", 0}});
            const std::string device = deviceOf(records);
            // Records carry their time and boot id, so the same text from the
            // same device is a chunk sent again after its answer was lost.
            if (!services.store.logs().append(device, static_cast<int64_t>(records.size()), r.body, contentHash(r.body)))
                return HttpResponse::json({{"result", "OK"}, {"stored", 0}, {"duplicate", true}});
            return HttpResponse::json({{"result", "OK"}, {"stored", records.size()}});
        },
        kLogBodyLimit);
}

} // namespace tesra::server
