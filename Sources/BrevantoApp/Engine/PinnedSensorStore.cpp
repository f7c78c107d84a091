/*
 * Reads and writes the pinned sensor ids as a JSON array of strings under one user-defaults key;
 * without a defaults object, load returns an empty set and save does nothing.
 */
#include "BrevantoApp/Engine/PinnedSensorStore.h"

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

PinnedSensorStore::PinnedSensorStore(std::shared_ptr<UserDefaults> defaults, std::string storageKey)
    : defaults_(std::move(defaults)), storageKey_(std::move(storageKey)) {}

std::set<std::string> PinnedSensorStore::load() const {
    if (!defaults_) return {};
    const auto data = defaults_->optionalData(storageKey_);
    if (!data) return {};
    try {
        const Json json = JsonCoding::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        std::set<std::string> keys;
        for (const Json& element : JsonCoding::asArray(json)) keys.insert(JsonCoding::asString(element));
        return keys;
    } catch (const DecodingError&) {
        return {};
    }
}

void PinnedSensorStore::save(const std::set<std::string>& keys) const {
    if (!defaults_) return;
    std::string bytes;
    try {
        Json array = Json::array();
        // A std::set iterates in sorted order, so the stored array is sorted and holds no
        // duplicates.
        for (const std::string& key : keys) array.push_back(key);
        bytes = JsonCoding::dump(array);
    } catch (const EncodingError&) {
        return;
    }
    defaults_->setData(storageKey_, std::string_view(bytes));
}

}  // namespace brevanto
