#include "src/data/data_neighbours.h"

#include "engine/core/kernel.h"

namespace DataCenter {

namespace {

std::shared_ptr<IUploadQueue>& QueueSlot() {
    static std::shared_ptr<IUploadQueue> slot;
    static bool registered = (engine::RegisterReset([] { QueueSlot().reset(); }), true);
    (void)registered;
    return slot;
}

std::shared_ptr<IAccountAuthSource>& AuthSlot() {
    static std::shared_ptr<IAccountAuthSource> slot;
    static bool registered = (engine::RegisterReset([] { AuthSlot().reset(); }), true);
    (void)registered;
    return slot;
}

}  // namespace

IUploadQueue& DataNeighbours::UploadQueue() {
    std::shared_ptr<IUploadQueue>& slot = QueueSlot();
    if (!slot) slot = std::make_shared<CountingUploadQueue>();
    return *slot;
}

IAccountAuthSource& DataNeighbours::AuthSource() {
    std::shared_ptr<IAccountAuthSource>& slot = AuthSlot();
    if (!slot) slot = std::make_shared<IAccountAuthSource>();
    return *slot;
}

void DataNeighbours::SetUploadQueue(std::shared_ptr<IUploadQueue> queue) { QueueSlot() = std::move(queue); }
void DataNeighbours::SetAuthSource(std::shared_ptr<IAccountAuthSource> source) { AuthSlot() = std::move(source); }

}  // namespace DataCenter
