#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace tonvik {

// A part of a geometry that is often absent and hundreds of bytes when present: a row's
// continuous or discrete part (a row has at most one of the two), a hovered pill's action bar.
// Held inline, such parts would make every row or pill of a long frame several times its size.
// So the part lives out of line, and reads, copies and compares like a std::optional of it. A
// layout over the frame before refills the part already there (TargetRowGeometryStorage.h), so a
// steady refresh allocates nothing for it.
template <typename Part> class TargetRowPart {
  public:
    TargetRowPart() = default;
    TargetRowPart(std::nullopt_t) {}
    TargetRowPart(Part part) : part_(std::make_unique<Part>(std::move(part))) {}
    TargetRowPart(const TargetRowPart& other)
        : part_(other.part_ ? std::make_unique<Part>(*other.part_) : nullptr) {}
    TargetRowPart(TargetRowPart&&) noexcept = default;

    TargetRowPart& operator=(const TargetRowPart& other) {
        if (!other.part_) {
            part_.reset();
        } else if (part_) {
            *part_ = *other.part_;
        } else {
            part_ = std::make_unique<Part>(*other.part_);
        }
        return *this;
    }
    TargetRowPart& operator=(TargetRowPart&&) noexcept = default;
    TargetRowPart& operator=(std::nullopt_t) {
        part_.reset();
        return *this;
    }
    TargetRowPart& operator=(Part part) {
        if (part_) {
            *part_ = std::move(part);
        } else {
            part_ = std::make_unique<Part>(std::move(part));
        }
        return *this;
    }

    Part& emplace() {
        part_ = std::make_unique<Part>();
        return *part_;
    }
    void reset() { part_.reset(); }

    bool has_value() const { return part_ != nullptr; }
    explicit operator bool() const { return part_ != nullptr; }
    Part& operator*() { return *part_; }
    const Part& operator*() const { return *part_; }
    Part* operator->() { return part_.get(); }
    const Part* operator->() const { return part_.get(); }

    friend bool operator==(const TargetRowPart& a, const TargetRowPart& b) {
        return a.part_ && b.part_ ? *a.part_ == *b.part_ : a.part_ == b.part_;
    }

  private:
    std::unique_ptr<Part> part_;
};

} // namespace tonvik
