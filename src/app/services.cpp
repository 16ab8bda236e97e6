#include "src/app/services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/core/time_manager.h"
#include "src/data/data_neighbours.h"
#include "src/service/document_sender.h"
#include "src/service/server_time_request.h"

namespace App {

void InstallServices() {
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<ServerTimeRequest>());
    engine::Service<DataCenter::IDocumentSender>::Install(std::make_shared<DocumentSender>());
}

}  // namespace App
