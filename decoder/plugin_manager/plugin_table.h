// Table and STable: the plug-in manager's arrays of record pointers.
//
// A Table owns its records (deletes them when it goes) or only refers to
// them. It starts with room for 32 pointers and grows by 64 whenever it is
// full; plug-in folders hold tens of modules, so the fixed step never costs
// more than a few copies. An STable keeps its records sorted by order key and
// then by file name without regard to case, inserting a new record by walking
// back from the end: records arrive in folder order, so the walk is usually
// empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ascii.h"

template <class Record>
class Table {
  public:
    static constexpr int kInitialCapacity = 32;
    static constexpr int kGrowthStep = 64;

    explicit Table(bool ownsItems = true) : ownsItems_(ownsItems) {}
    ~Table() { Clear(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    int Count() const { return count_; }
    // Room for this many pointers before the table grows.
    int Capacity() const { return items_ ? lastIndex_ + 1 : 0; }
    bool OwnsItems() const { return ownsItems_; }
    Record* operator[](int index) const {
        return index >= 0 && index < count_ ? items_[index] : nullptr;
    }
    Record* const* begin() const { return items_.get(); }
    Record* const* end() const { return items_.get() + count_; }

    // Adds a record at the end.
    void Append(Record* record) { InsertAt(count_, record); }

    // Forgets every record, deleting them when the table owns them.
    void Clear() {
        if (ownsItems_) {
            // The last one first: records registered later may refer to
            // earlier ones' modules.
            for (int i = count_; i-- > 0;)
                delete items_[i];
        }
        count_ = 0;
    }

    // Removes a record without deleting it; false when it is not here.
    bool Remove(Record* record) {
        for (int i = 0; i < count_; ++i) {
            if (items_[i] == record) {
                for (int j = i + 1; j < count_; ++j)
                    items_[j - 1] = items_[j];
                --count_;
                return true;
            }
        }
        return false;
    }

  protected:
    void InsertAt(int index, Record* record) {
        if (count_ == Capacity())
            Grow();
        for (int j = count_; j > index; --j)
            items_[j] = items_[j - 1];
        items_[index] = record;
        ++count_;
    }

    std::unique_ptr<Record*[]> items_;
    int count_ = 0;
    int lastIndex_ = -1;  // capacity - 1
    bool ownsItems_;
    int growthStep_ = kGrowthStep;

  private:
    void Grow() {
        const int capacity = items_ ? Capacity() + growthStep_ : kInitialCapacity;
        auto grown = std::make_unique<Record*[]>(static_cast<std::size_t>(capacity));
        for (int i = 0; i < count_; ++i)
            grown[i] = items_[i];
        items_ = std::move(grown);
        lastIndex_ = capacity - 1;
    }
};

// The part of a module path after its last folder separator.
inline std::string_view FileNameOf(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A Table kept sorted: Record has OrderKey() and Path().
template <class Record>
class STable : public Table<Record> {
  public:
    using Table<Record>::Table;

    // Inserts `record` after every record that sorts before or with it.
    void Insert(Record* record) {
        int at = this->count_;
        while (at > 0 && Before(record, this->items_[at - 1]))
            --at;
        this->InsertAt(at, record);
    }

    // Whether `a` belongs before `b`: a smaller order key, or an equal key
    // and a file name that sorts first without regard to case.
    static bool Before(const Record* a, const Record* b) {
        const std::uint16_t ka = a->OrderKey();
        const std::uint16_t kb = b->OrderKey();
        if (ka != kb)
            return ka < kb;
        return platform::ascii::CompareNoCase(FileNameOf(a->Path()), FileNameOf(b->Path())) < 0;
    }
};
