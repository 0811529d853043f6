#pragma once
// What the platform tests read back: the event records the game has written
// to its telemetry files in a data folder, and what a real tesra-server
// stored (read straight from its database), and the question popups the
// game shows.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Text.h"
#include "telemetry/ChunkFileSystem.h"
#include "tests/app/AppTestSupport.h"
#include "ui/ConfirmCancelPopup.h"
#include "ui/PopupManager.h"

namespace platformtest {

// Every event record in the data folder's chunk files named `name`, oldest first.
inline std::vector<nlohmann::json> eventRecords(const std::filesystem::path& data, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (const std::string& f : Pellix::LogStream::ChunkFileSystem::GetChunkFilepaths(data, "events")) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            auto rec = nlohmann::json::parse(line, nullptr, false);
            if (rec.is_object() && rec.value("msg", "") == name) out.push_back(rec);
        }
    }
    return out;
}

// The first column of every row `sql` gives, as text; empty when the
// database cannot be read yet.
inline std::vector<std::string> query(const std::filesystem::path& db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* h = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 0));
                out.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Every telemetry record the server stored (all chunks, in arrival order).
inline std::vector<nlohmann::json> storedRecords(const std::filesystem::path& db) {
    std::vector<nlohmann::json> out;
    for (const std::string& body : query(db, "SELECT body FROM log_chunks ORDER BY id"))
        for (const auto& rec : nlohmann::json::parse(body))
            if (rec.is_object()) out.push_back(rec);
    return out;
}

inline std::vector<nlohmann::json> storedRecords(const std::filesystem::path& db, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (auto& rec : storedRecords(db))
        if (rec.value("msg", "") == name) out.push_back(std::move(rec));
    return out;
}

inline size_t storedChunks(const std::filesystem::path& db) { return query(db, "SELECT id FROM log_chunks").size(); }

struct QuestionPopup {
    std::string title, body;
};
// The question popups on the popup canvas, bottom first.
inline std::vector<QuestionPopup> questionPopups(apptest::Game& g) {
    std::vector<QuestionPopup> out;
    PopupManager* pm = PopupManager::Find(g.d().world());
    engine::Canvas* canvas = pm ? pm->PopupCanvas() : nullptr;
    if (!canvas) return out;
    for (const auto& child : canvas->gameObject().children())
        if (auto* p = child->getComponent<ConfirmCancelPopup>(); p && p->textTitle && p->textBody)
            out.push_back({p->textTitle->text(), p->textBody->text()});
    return out;
}

} // namespace platformtest
