// List and dictionary helpers: shuffles, random picks and removals, a
// weighted pick, and get-or-create on maps.
//
//   ListExt::Shuffle(stash);                        // in place
//   Prize p = ListExtend::Random(prizes);           // uniform pick
//   auto& rows = DictionaryExt::GetOrCreate(byId, row.id);
//   rows.push_back(row);
//
// ListExt::Shuffle draws from its own process-wide generator,
// ListExt::_random(); the ListExtend picks draw through MMath::Random. Both
// generators are seeded from the clock on first use and again at every
// engine reset; tests pin them with SetRandomSource.
//
// Taking an item from an empty list, or popping an index outside it, is a
// caller error: it throws engine::Failure.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/random.h"
#include "src/core/util_math.h"

namespace ListExt {

engine::RandomSource& _random();
// Null puts a fresh clock-seeded generator back.
void SetRandomSource(std::unique_ptr<engine::RandomSource> source);

// Fisher-Yates from the end; any list with size() and operator[].
template <class L>
void Shuffle(L& list) {
    size_t n = list.size();
    while (n > 1) {
        size_t k = util_detail::Below(_random(), static_cast<uint32_t>(n));
        --n;
        using std::swap;
        swap(list[k], list[n]);
    }
}

}  // namespace ListExt

namespace ListExtend {

namespace detail {
inline void RequireItems(size_t size, const char* op) {
    if (size == 0) throw engine::Failure(std::string("ListExtend.") + op + ": the list is empty");
}
}  // namespace detail

template <class L>
decltype(auto) Last(L& list) {
    detail::RequireItems(list.size(), "Last");
    return list[list.size() - 1];
}

// index -1 is the last item.
template <class T>
T Pop(std::vector<T>& list, int index = -1) {
    if (index == -1) index = static_cast<int>(list.size()) - 1;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw engine::Failure("ListExtend.Pop: index " + std::to_string(index) + " outside a list of " +
                              std::to_string(list.size()));
    T item = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    return item;
}

template <class T>
T PopR(std::vector<T>& list) {
    detail::RequireItems(list.size(), "PopR");
    return Pop(list, MMath::Random(static_cast<int>(list.size())));
}

// Fills the gap with the last item: order is not kept.
template <class T>
T PopRFast(std::vector<T>& list) {
    detail::RequireItems(list.size(), "PopRFast");
    size_t k = static_cast<size_t>(MMath::Random(static_cast<int>(list.size())));
    T item = std::move(list[k]);
    if (k + 1 != list.size()) list[k] = std::move(list.back());
    list.pop_back();
    return item;
}

template <class L>
decltype(auto) Random(L& list) {
    detail::RequireItems(list.size(), "Random");
    return list[static_cast<size_t>(MMath::Random(static_cast<int>(list.size())))];
}

// In-place shuffle through MMath's generator.
template <class L>
void SortR(L& list) {
    for (size_t count = list.size(); count >= 1; --count) {
        size_t k = static_cast<size_t>(MMath::Random(static_cast<int>(count)));
        using std::swap;
        swap(list[k], list[count - 1]);
    }
}

// Index drawn with probability weights[i] / sum; 0 for an empty list or
// when every weight is 0.
int _weight(const std::vector<int>& weights);

// Removes every item that target holds; nothing when target is null.
template <class T>
void _remove(std::vector<T>& list, const std::vector<T>* target) {
    if (!target) return;
    if (target == &list) {
        list.clear();
        return;
    }
    std::erase_if(list, [target](const T& item) { return std::find(target->begin(), target->end(), item) != target->end(); });
}

}  // namespace ListExtend

namespace DictionaryExt {

// The value under key, made with its default constructor when absent. The
// reference lasts until the map next changes.
template <class Map>
typename Map::mapped_type& GetOrCreate(Map& dic, const typename Map::key_type& key) {
    return dic[key];
}

}  // namespace DictionaryExt
