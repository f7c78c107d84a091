#pragma once
// A small cache of the most recently used values, for things drawn again and
// again from a handful of keys (shadow masks, laid-out figures): a lookup
// moves its entry to the front, a miss makes the value and drops the least
// recent entry beyond the capacity. Not locked: the owner guards it.
#include <cstddef>
#include <list>
#include <utility>

namespace brevanto::Theme {

template <class Key, class Value>
class RecentCache {
public:
    explicit RecentCache(std::size_t capacity) : capacity_(capacity) {}

    // The value for `key`, made by `make()` when it is not held.
    template <class Make>
    const Value& get(const Key& key, Make&& make) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().second;
            }
        }
        entries_.emplace_front(key, make());
        if (entries_.size() > capacity_) entries_.pop_back();
        return entries_.front().second;
    }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::size_t capacity_;
    std::list<std::pair<Key, Value>> entries_;  // most recent first
};

}  // namespace brevanto::Theme
