// DataManager: the registry of the player records (the one IDispatchServlet),
// the login state of the data layer and the two requests for the player
// document on the game service, GET of the whole document and POST of one
// upload batch, both through the document sender (IDocumentSender).
//
//   DataCenter::DataManager& dm = DataCenter::DataManager::I();
//   dm.SetUrl(base + "/data");
//   dm.LoadLocalData();
//   dm.Logined(token, userId);          // every record takes that user's stored queue
//   dm.HttpGet([](const DataCenter::Json* data) { if (data) DataManager::I().LoadRemoteData(*data); });
//   dm.DequeueEanble();                 // the stored batches go out
//
// Logging out (CLearData, Logout) stops nothing at once: a post in flight
// completes (a confirmed batch leaves its user's stored queue) and every
// upload loop stops at its next step. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/http_client.h"
#include "src/data/assemble_db.h"
#include "src/data/data_info.h"

namespace DataCenter {

class DataManager final : public IDispatchServlet {
public:
    // Made by the registry's service slot (DB::Servlet()); tests may make
    // their own for a registry of their own.
    DataManager() = default;

    static DataManager& I();
    static DataManager& instance() { return I(); }

    std::string sToken;  // bearer token; empty while logged out
    std::string urlHot;  // the document address
    Json _dict_post_data = Json::object();  // the body being built

    // s_url must be an http or https address; anything else is logged and
    // leaves no address (every request then fails).
    void SetUrl(const std::string& s_url);

    // GET of the document; cb_finish gets the reply's "data" object when the
    // reply has code 1, null on any failure.
    engine::HttpHandle HttpGet(std::function<void(const Json* data)> cb_finish);
    engine::HttpHandle Post(const std::string& _dbname, const DataInfo& _info,
                            std::function<void(bool)> cb_finish) override;
    // POST of a prepared body; cb_finish(true) when the reply has code 1.
    engine::HttpHandle _post(const std::string& sbody, std::function<void(bool)> cb_finish);

    // Logged in: every record's queue becomes the one stored for _userid.
    // Starts no upload by itself.
    void Logined(const std::string& _token, const std::string& _userid);
    // CLearData, then the analytics user property "loginuser" = "null".
    void Logout();
    // Logged out, token and user id empty; records, queues and loops untouched.
    void CLearData();

    // For each record in creation order: its device copy, then the Remote
    // fields of its member of data. A record that data lacks (or holds as
    // no object) keeps its device values, and the next one goes on.
    // Nothing is written to the device.
    void LoadRemoteData(const Json& data);
    // GET and load (locally when the GET fails), or load locally at once
    // when logged out; then callback, then DequeueEanble.
    void LoadData(std::function<void()> callback);

    // Every record's upload loop starts / stops; nothing while logged out.
    void DequeueEanble();
    void DequeueDisable();
    void UploadDataAllToRemote();
    // Account deletion: every record's upload stops, its unsent batches and
    // cache are dropped and the logged-in user's stored queues deleted, so
    // deleted data is never uploaded again.
    void DeleteStoredQueues();

private:
    std::vector<engine::HttpHeader> Headers() const;

    std::shared_ptr<char> _alive = std::make_shared<char>();  // late callbacks test it
};

}  // namespace DataCenter
