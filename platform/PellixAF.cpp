/*
 * Writes install, launch and purchase records to the telemetry stream. Start keeps a pointer to
 * the stream, which TrackPurchase uses until Shutdown clears it, so the stream must live that
 * long. A marker file in the data folder tells a first start from later ones, and RevenueText
 * works out the reported revenue digit by digit.
 */
#include "platform/PellixAF.h"

#include <charconv>
#include <cstdint>

#include "core/Log.h"
#include "core/Value.h"
#include "engine/storage/Storage.h"
#include "telemetry/Stream.h"

namespace Pellix {

namespace {
LogStream::Stream* g_stream = nullptr;
bool g_started = false;
} // namespace

void PellixAF::Start(const Config& config, LogStream::Stream& stream) {
    if (g_started) return;
    g_started = true;
    g_stream = &stream;
    Document fields{{"AppID", config.appId},
                    {"InviteLinkID", config.inviteLinkId},
                    {"CustomerUserID", config.customerUserId},
                    {"AndroidID", config.androidId ? Value(*config.androidId) : Value()}};
    const std::filesystem::path marker = engine::Storage::dataDir() / INSTALL_MARKER_FILE;
    std::error_code ec;
    // An error during the check also reads as "absent" and so records an install.
    if (!std::filesystem::exists(marker, ec)) {
        stream.WriteEvent("AttributionInstall", fields);
        try {
            // Written after the record: a stop in between repeats the install record at the next
            // start rather than losing it, and so does a failed write.
            engine::AtomicFile::write(marker, "1\n");
        } catch (const std::exception& e) {
            Log::Warning(std::string("PellixAF: cannot keep the install mark: ") + e.what());
        }
    }
    stream.WriteEvent("AttributionLaunch", fields);
}

bool PellixAF::Started() { return g_started; }

std::string PellixAF::RevenueText(double amount) {
    // The shortest decimal text that reads back as `amount`, as digits and a
    // scale; times 7 and one more decimal place is × 0.7 exactly.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t dot = text.find('.');
    // For 0.99 the digits are "099" with scale 2; times 7 gives "0693" with scale 3, which splits
    // into "0" and "693", so "0.693".
    std::string digits = dot == std::string::npos ? text : text.substr(0, dot) + text.substr(dot + 1);
    size_t scale = dot == std::string::npos ? 0 : text.size() - dot - 1;
    // digits × 7, in decimal.
    std::string product(digits.size() + 1, '0');
    int carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // The carry is at most 6 (9 × 7 + 6 = 69), so one extra leading digit is enough.
        const int d = (digits[i] - '0') * 7 + carry;
        product[i + 1] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    product[0] = static_cast<char>('0' + carry);
    scale += 1;
    while (product.size() <= scale) product.insert(product.begin(), '0');
    std::string whole = product.substr(0, product.size() - scale);
    std::string fraction = product.substr(product.size() - scale);
    // Keeps one zero when the whole part is all zeros: find_first_not_of then gives npos, and size
    // - 1 is used instead.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = whole + (fraction.empty() ? "" : "." + fraction);
    // An amount of -0.0 comes out as "0", without a sign.
    if (negative && out != "0") out.insert(out.begin(), '-');
    return out;
}

void PellixAF::TrackPurchase(const std::string& description, double amount, const std::string& isoCurrencyCode) {
    if (!g_stream) {
        Log::Debug("PellixAF: a purchase before the start-up is not reported");
        return;
    }
    g_stream->WriteEvent("af_purchase", Document{{"af_currency", isoCurrencyCode},
                                                 {"af_quantity", "1"},
                                                 {"af_content_id", description},
                                                 {"af_revenue", RevenueText(amount)}});
}

// The marker file is left in place, so a new Start that finds it writes only the launch record.
void PellixAF::Shutdown() {
    g_started = false;
    g_stream = nullptr;
}

} // namespace Pellix
