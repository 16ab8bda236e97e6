// The data layer's document sender over the document requests of the HTTP
// senders (DataCenter::HTTP::HttpManager): keep-alive and caching off, the
// client's default time-outs, the sender's own log lines, no tracking of
// requests (the caller keeps the handle). src/app installs it:
//
//   engine::Service<DataCenter::IDocumentSender>::Install(std::make_shared<DocumentSender>());
#pragma once

#include "src/data/data_neighbours.h"

class DocumentSender final : public DataCenter::IDocumentSender {
public:
    engine::HttpHandle Get(const std::string& url, std::vector<engine::HttpHeader> headers, Callback done) override;
    engine::HttpHandle Post(const std::string& url, std::vector<engine::HttpHeader> headers, std::string body,
                            Callback done) override;
};
