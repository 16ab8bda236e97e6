#include "src/data/assemble_db.h"

#include <vector>

namespace DataCenter {

namespace {
// Walks a copy of the store list, so a hook that touches the registry
// cannot disturb the walk.
template <class F>
void ForEachRecord(engine::OrderedMap<std::string, std::unique_ptr<IAssembleDB>>& records, F f) {
    std::vector<IAssembleDB*> stores;
    stores.reserve(records.size());
    for (auto it = records.begin(); it != records.end(); ++it) stores.push_back(it->second.get());
    for (IAssembleDB* store : stores) f(*store);
}
}  // namespace

void IDispatchServlet::LoadLocalData() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.ReadLocalData(); });
}
void IDispatchServlet::WriteLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.WriteLocalData(); });
}
void IDispatchServlet::DelLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.DelLocalData(); });
}
void IDispatchServlet::InitLocalDataAll() {
    ForEachRecord(_dict_cls, [](IAssembleDB& s) { s.InitData(); });
}

}  // namespace DataCenter
