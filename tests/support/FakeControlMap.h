#pragma once

// FakeControlMap: a fake project's controls by stable id, a map as tests know it, that also
// finds a control by its identity without building the identity's key every time.
//
// A control found by identity is remembered by that identity, so the next look-up of the same
// identity is one hash of its fields. std::map keeps its nodes where they are until they are
// taken out, so only taking a control out (erase, clear, eraseIf, assignment) forgets what was
// remembered; adding one keeps it, and an identity not found is never remembered. The map
// offers only the operations below, so no other way can take a control out unseen.

#include "model/TargetIdentity.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tonvik::fake {

struct FakeControl;

template <typename Control> class FakeControlMapOf {
  public:
    using Map = std::map<std::string, Control, std::less<>>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;
    using value_type = typename Map::value_type;

    FakeControlMapOf() = default;
    FakeControlMapOf(const FakeControlMapOf& other) : controls_(other.controls_) {}
    FakeControlMapOf(FakeControlMapOf&& other) noexcept : controls_(std::move(other.controls_)) {
        other.found_.clear();
    }
    FakeControlMapOf& operator=(const FakeControlMapOf& other) {
        found_.clear();
        controls_ = other.controls_;
        return *this;
    }
    FakeControlMapOf& operator=(FakeControlMapOf&& other) noexcept {
        found_.clear();
        other.found_.clear();
        controls_ = std::move(other.controls_);
        return *this;
    }
    ~FakeControlMapOf() = default;

    iterator begin() { return controls_.begin(); }
    iterator end() { return controls_.end(); }
    const_iterator begin() const { return controls_.begin(); }
    const_iterator end() const { return controls_.end(); }
    std::size_t size() const { return controls_.size(); }
    bool empty() const { return controls_.empty(); }

    iterator find(std::string_view stableId) { return controls_.find(stableId); }
    const_iterator find(std::string_view stableId) const { return controls_.find(stableId); }
    bool contains(std::string_view stableId) const { return controls_.contains(stableId); }
    Control& at(const std::string& stableId) { return controls_.at(stableId); }
    const Control& at(const std::string& stableId) const { return controls_.at(stableId); }
    Control& operator[](const std::string& stableId) { return controls_[stableId]; }

    iterator erase(iterator position) {
        found_.clear();
        return controls_.erase(position);
    }
    std::size_t erase(const std::string& stableId) {
        found_.clear();
        return controls_.erase(stableId);
    }
    void clear() {
        found_.clear();
        controls_.clear();
    }
    template <typename Predicate> std::size_t eraseIf(Predicate predicate) {
        found_.clear();
        return std::erase_if(controls_, predicate);
    }

    // The control keyed by stableTargetId(identity), or none.
    Control* find(const TargetIdentity& identity) {
        if (const auto remembered = found_.find(identity); remembered != found_.end()) {
            return remembered->second;
        }
        key_.clear();
        appendStableTargetId(key_, identity);
        const auto found = controls_.find(std::string_view(key_));
        if (found == controls_.end()) {
            return nullptr;
        }
        found_.emplace(identity, &found->second);
        return &found->second;
    }

  private:
    // Hashes only the last bytes of each text: the GUIDs of a scene differ at their end, and
    // the parameters of one FX by their index.
    struct IdentityHash {
        static std::size_t tail(const std::string& text) {
            std::uint64_t last = 0;
            if (text.size() >= sizeof last) {
                std::memcpy(&last, text.data() + text.size() - sizeof last, sizeof last);
            } else {
                for (const char c : text) {
                    last = (last << 8U) | static_cast<unsigned char>(c);
                }
            }
            return static_cast<std::size_t>(last) ^ (text.size() << 56U);
        }
        std::size_t operator()(const TargetIdentity& identity) const {
            std::size_t hash = static_cast<std::size_t>(identity.kind);
            const auto mix = [&hash](std::size_t value) {
                hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6U) + (hash >> 2U);
            };
            if (identity.fxParameter) {
                mix(tail(identity.fxParameter->trackGuid));
                mix(tail(identity.fxParameter->fxGuid));
                mix(static_cast<std::size_t>(identity.fxParameter->parameterIndex));
            }
            if (identity.trackGuid) {
                mix(tail(*identity.trackGuid));
            }
            if (identity.send) {
                mix(tail(identity.send->trackGuid));
                mix(tail(identity.send->destinationTrackGuid));
                mix(static_cast<std::size_t>(identity.send->sendSlot));
            }
            return hash;
        }
    };

    Map controls_;
    std::unordered_map<TargetIdentity, Control*, IdentityHash> found_;
    std::string key_; // the key looked for last, its buffer kept
};

using FakeControlMap = FakeControlMapOf<FakeControl>;

} // namespace tonvik::fake
