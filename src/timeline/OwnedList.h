#pragma once
// A list that owns its items, each on the heap so that a reference to an item stays valid while the
// list grows: the track list of an effect and the effect list. Walk it with range `for` (the items
// by reference, in list order) or by index with Items.
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Exceptions.h"

template <typename T>
class TOwnedList {
    using TStore = std::vector<std::unique_ptr<T>>;

public:
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        TIterator() = default;
        explicit TIterator(typename TStore::const_iterator at) : at_(at) {}
        T& operator*() const { return **at_; }
        T* operator->() const { return at_->get(); }
        TIterator& operator++() {
            ++at_;
            return *this;
        }
        TIterator operator++(int) {
            TIterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const TIterator&) const = default;

    private:
        typename TStore::const_iterator at_{};
    };

    int Count() const { return int(items_.size()); }
    // Appends the item, takes ownership and returns its zero-based index.
    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Raises an Exception for an index outside 0..Count() - 1.
    T& Items(int index) const {
        if (index < 0 || index >= Count())
            throw TException("List index out of bounds (" + std::to_string(index) + ")");
        return *items_[size_t(index)];
    }
    void Clear() { items_.clear(); }
    // Every item handed over, in list order; the list is left empty.
    std::vector<std::unique_ptr<T>> TakeAll() { return std::exchange(items_, {}); }

    // Adding to the list while walking it this way invalidates the walk; walk by index for that.
    TIterator begin() const { return TIterator(items_.begin()); }
    TIterator end() const { return TIterator(items_.end()); }

protected:
    TStore items_;
};
