// The JSON decoder against its own writer: whatever the bytes, decoding
// never crashes, and whatever decodes writes out as text that decodes to the
// same value and writes out the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Convert.h"
#include "core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {}), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Pellix::Value v = Pellix::Convert::jsonDecode(text);
    if (v.isNull()) return 0;
    const std::string once = Pellix::Convert::jsonEncode(v);
    const Pellix::Value again = Pellix::Convert::jsonDecode(once);
    if (!(again == v)) std::abort();  // the written text reads back as something else
    if (Pellix::Convert::jsonEncode(again) != once) std::abort();
    (void)Pellix::Convert::jsonEncode(v, true);  // and the indented form is written too
    return 0;
}
