/*
 * Wraps a JSON object so that a read either returns a checked value or throws at the first fault.
 * The typed readers go through at(), which marks the key as taken; finish() belongs after the last
 * read, since it throws for a key not taken by then. The object keeps a reference to the JSON
 * value, not a copy, so that value must outlive it.
 */
#pragma once

// The scene reader's view of one JSON object: its keys taken one by one with their type and
// range checked, every fault a SceneError naming its key.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace tonvik::host {

struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& key, const std::string& reason) {
    throw SceneError(key + ": " + reason);
}

// One JSON object whose keys are taken one by one; finish() refuses the keys nobody took.
class SceneObject {
  public:
    using json = nlohmann::json;

    SceneObject(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            fail(path_, "must be an object");
        }
    }

    // Path "tracks[0]" and name "fx" give "tracks[0].fx"; an empty path leaves the name bare.
    std::string key(const std::string& name) const {
        return path_.empty() ? name : path_ + "." + name;
    }
    // Asking does not take the key: one that is only asked about still fails in finish().
    bool has(const std::string& name) const { return value_.contains(name); }

    const json& at(const std::string& name) {
        if (!value_.contains(name)) {
            fail(key(name), "is missing");
        }
        taken_.insert(name);
        return value_.at(name);
    }

    double number(const std::string& name) {
        const json& v = at(name);
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            fail(key(name), "must be a number");
        }
        return v.get<double>();
    }
    // The fallback stands in for an absent key only; a key present with null or a text still
    // throws.
    double number(const std::string& name, double fallback) {
        return has(name) ? number(name) : fallback;
    }
    double unit(const std::string& name) {
        const double v = number(name);
        if (v < 0.0 || v > 1.0) {
            fail(key(name), "must lie between 0 and 1");
        }
        return v;
    }
    std::int32_t whole(const std::string& name, std::int32_t fallback, std::int32_t minimum,
                       std::int32_t maximum) {
        // The fallback is returned as it is, without the range check.
        if (!has(name)) {
            return fallback;
        }
        // A value written as 4.0 is refused, as the JSON library holds it as floating point. The
        // range is compared in 64 bits before the cast, so 3000000000 is refused instead of being
        // narrowed.
        const json& v = at(name);
        if (!v.is_number_integer() || v.get<std::int64_t>() < minimum ||
            v.get<std::int64_t>() > maximum) {
            fail(key(name), "must be a whole number from " + std::to_string(minimum) + " to " +
                                std::to_string(maximum));
        }
        return static_cast<std::int32_t>(v.get<std::int64_t>());
    }
    std::string text(const std::string& name) {
        const json& v = at(name);
        if (!v.is_string() || v.get<std::string>().empty()) {
            fail(key(name), "must be a non-empty text");
        }
        return v.get<std::string>();
    }
    bool flag(const std::string& name, bool fallback) {
        if (!has(name)) {
            return fallback;
        }
        const json& v = at(name);
        if (!v.is_boolean()) {
            fail(key(name), "must be true or false");
        }
        return v.get<bool>();
    }
    const json& array(const std::string& name) {
        const json& v = at(name);
        if (!v.is_array()) {
            fail(key(name), "must be a list");
        }
        return v;
    }
    // A [start, end] pair of seconds with start below end.
    std::pair<double, double> span(const std::string& name) {
        // The negated less-than refuses equal ends too: [2, 2] fails, while [0, 2] passes.
        const json& v = array(name);
        if (v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !(v[0].get<double>() < v[1].get<double>()) || v[0].get<double>() < 0.0) {
            fail(key(name), "must be [start, end] with 0 <= start < end");
        }
        return {v[0].get<double>(), v[1].get<double>()};
    }

    void finish() const {
        for (const auto& [name, ignored] : value_.items()) {
            if (taken_.count(name) == 0) {
                fail(key(name), "unknown key");
            }
        }
    }

  private:
    const json& value_;
    std::string path_;
    std::set<std::string> taken_;
};

// Key "tracks" and index 0 give "tracks[0]", counting from 0 as the JSON list does.
inline std::string indexed(const std::string& key, std::size_t index) {
    return key + "[" + std::to_string(index) + "]";
}

} // namespace tonvik::host
