// engine::Event<Args...>: a multicast list of delegates.
//   Duplicates are allowed; Remove takes out the last equal entry.
//   Invoke walks a snapshot: a handler added during the call is not called,
//   one removed during it still is. A handler's exception ends the call.
// The list is copy-on-write, so a snapshot costs one reference count.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/delegate.h"

namespace engine {

template <class... A>
class Event {
public:
    using Handler = Delegate<void(A...)>;

    void Add(Handler h) { Mutable().push_back(std::move(h)); }

    bool Remove(const Handler& h) {
        if (!list_) return false;
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == h) {
                auto& l = Mutable();
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }

    bool Contains(const Handler& h) const {
        if (!list_) return false;
        for (auto& x : *list_)
            if (x == h) return true;
        return false;
    }

    void Clear() { list_.reset(); }
    size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }

    void Invoke(A... args) const {
        std::shared_ptr<const std::vector<Handler>> snap = list_;
        if (!snap) return;
        for (const Handler& h : *snap) h(args...);
    }

    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    Event& operator-=(const Handler& h) {
        Remove(h);
        return *this;
    }

private:
    std::vector<Handler>& Mutable() {
        if (!list_) {
            list_ = std::make_shared<std::vector<Handler>>();
        } else if (list_.use_count() > 1) {
            list_ = std::make_shared<std::vector<Handler>>(*list_);
        }
        return *list_;
    }

    std::shared_ptr<std::vector<Handler>> list_;
};

}  // namespace engine
