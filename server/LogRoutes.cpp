// POST /log: a device's telemetry chunk, a JSON array of records (objects,
// or null for a line the device could not decode). The chunk is stored whole,
// with its device and arrival time, before the answer; a chunk the device
// sent before is answered without being stored again.

#include <string>
#include <vector>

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

using Json = nlohmann::json;

// Reads a chunk once, building nothing (it is stored as it came): checks that
// it is a JSON array of objects or nulls nested no deeper than kMaxJsonDepth,
// counts the records and finds the one device every record names in
// meta."@device_id".
class ChunkScan : public nlohmann::json_sax<Json> {
public:
    std::string device;
    size_t records = 0;
    std::string problem;  // why it is refused ("" when it is not JSON at all)

    bool null() override { return value(Kind::Null); }
    bool boolean(bool) override { return value(Kind::Other); }
    bool number_integer(number_integer_t) override { return value(Kind::Other); }
    bool number_unsigned(number_unsigned_t) override { return value(Kind::Other); }
    bool number_float(number_float_t, const string_t&) override { return value(Kind::Other); }
    bool binary(binary_t&) override { return value(Kind::Other); }
    bool string(string_t& text) override {
        if (_pending == Pending::DeviceId) {
            _pending = Pending::None;
            if (!isDeviceId(text)) return refuse("\"@device_id\" is not a device id");
            if (device.empty()) device = text;
            else if (device != text) return refuse("records of more than one device in one chunk");
            return true;
        }
        return value(Kind::Other);
    }
    bool start_object(std::size_t) override {
        if (!value(Kind::Object)) return false;
        return open(_enterMeta ? Where::Meta : _open == 1 ? Where::Record : Where::Elsewhere);
    }
    bool key(string_t& name) override {
        if (_where == Where::Record && name == "meta") _pending = Pending::Meta;
        else if (_where == Where::Meta && name == "@device_id") _pending = Pending::DeviceId;
        else _pending = Pending::None;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (_open == 0) return open(Where::Top);
        if (!value(Kind::Other)) return false;
        return open(Where::Elsewhere);
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    // The chunk's device; BadRequest when the chunk cannot be stored.
    void check(const std::string& body) {
        if (!Json::sax_parse(body, this)) {
            throw BadRequest(problem.empty() ? std::string("the body is not valid JSON") : problem);
        }
        if (records > 0 && device.empty()) throw BadRequest("no record names its device");
    }

private:
    enum class Kind { Null, Object, Other };
    enum class Where { Top, Record, Meta, Elsewhere };
    enum class Pending { None, Meta, DeviceId };

    bool refuse(std::string why) {
        problem = std::move(why);
        return false;
    }
    // A value begins at the current place.
    bool value(Kind kind) {
        _enterMeta = false;
        if (_open == 0) return refuse("the body is not a JSON array");
        if (_where == Where::Top) {
            if (kind == Kind::Other) return refuse("a record is neither an object nor null");
            ++records;
        }
        if (_pending == Pending::DeviceId) return refuse("\"@device_id\" is not a device id");
        _enterMeta = _pending == Pending::Meta && kind == Kind::Object;
        _pending = Pending::None;
        return true;
    }
    bool open(Where where) {
        _enterMeta = false;
        if (++_open > kMaxJsonDepth)
            return refuse("the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        _stack.push_back(_where);
        _where = where;
        return true;
    }
    bool close() {
        --_open;
        _where = _stack.back();
        _stack.pop_back();
        _pending = Pending::None;
        return true;
    }

    int _open = 0;
    Where _where = Where::Elsewhere;
    std::vector<Where> _stack;
    Pending _pending = Pending::None;
    bool _enterMeta = false;
};

} // namespace

void registerLogRoutes(Router& router, Services& services) {
    router.add(
        "POST", "/log",
        [&services](const HttpRequest& r) {
            ChunkScan chunk;
            chunk.check(r.body);
            if (chunk.records == 0) return HttpResponse::json({{"result", "OK"}, {"stored", 0}});
            // Records carry their time and boot id, so the same text from the
            // same device is a chunk sent again after its answer was lost.
            if (!services.store.logs().append(chunk.device, static_cast<int64_t>(chunk.records), r.body,
                                              contentHash(r.body)))
                return HttpResponse::json({{"result", "OK"}, {"stored", 0}, {"duplicate", true}});
            return HttpResponse::json({{"result", "OK"}, {"stored", chunk.records}});
        },
        kLogBodyLimit);
}

} // namespace tesra::server
