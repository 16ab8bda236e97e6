/*
 * Adapts the data layer's sender interface to HttpManager's document requests: each method builds
 * an unsent request around the callback, fills it in, sends it and returns the client's handle.
 */
#include "src/service/document_sender.h"

#include "src/service/http_senders.h"

engine::HttpHandle DocumentSender::Get(const std::string& url, std::vector<engine::HttpHeader> headers,
                                       Callback done) {
    DataCenter::HTTP::HTTPRequest r = DataCenter::HTTP::HttpManager::Get(url, std::move(done));
    r.request.headers = std::move(headers);
    return r.Send();
}

engine::HttpHandle DocumentSender::Post(const std::string& url, std::vector<engine::HttpHeader> headers,
                                        std::string body, Callback done) {
    DataCenter::HTTP::HTTPRequest r = DataCenter::HTTP::HttpManager::Post(url, std::move(done));
    // Set before Send, which hands the request over as it stands.
    r.request.headers = std::move(headers);
    r.request.body = std::move(body);
    return r.Send();
}
