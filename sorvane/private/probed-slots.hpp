// Open addressing with linear probing and deletion by backward shift: the storage of the
// code DOM's flat side tables, which every symbol of a merge passes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvane {

// `Slot` is a plain record whose default value is a free slot. `Traits::used(slot)` tells
// a slot in use; `Traits::home_key(slot)` is the value the slot was placed by. The size is
// a power of two, or zero while nothing was ever entered: callers test empty() before
// probing.
template <typename Slot, typename Traits> class ProbedSlots {
public:
    bool empty() const noexcept { return used_ == 0; }
    std::size_t size() const noexcept { return slots_.size(); }

    // Where probing for `key` starts; next() walks on from a slot.
    std::size_t home(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * UINT64_C(0x9E3779B97F4A7C15)) >> (64 - bits_));
    }
    std::size_t next(std::size_t i) const noexcept { return (i + 1) & (slots_.size() - 1); }

    Slot &operator[](std::size_t i) noexcept { return slots_[i]; }
    const Slot &operator[](std::size_t i) const noexcept { return slots_[i]; }

    // Grows, if need be, so that one more slot in use keeps at most `num`/`den` of them used.
    // Positions found before the call are stale after it.
    void make_room(std::size_t num, std::size_t den) noexcept {
        if ((used_ + 1) * den > slots_.size() * num) grow();
    }
    // Fills the free slot `i`.
    void occupy(std::size_t i, const Slot &slot) noexcept {
        slots_[i] = slot;
        ++used_;
    }
    // Frees slot `i`, moving back every following slot of the run that may live there.
    void release(std::size_t i) noexcept {
        for (std::size_t j = next(i); Traits::used(slots_[j]); j = next(j)) {
            std::size_t k = home(Traits::home_key(slots_[j]));
            bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot{};
        --used_;
    }
    // Empties the table; `each` sees every slot in use first (to free what it owns).
    template <typename Each> void clear(Each &&each) noexcept {
        for (Slot &slot : slots_)
            if (Traits::used(slot)) each(slot);
        std::vector<Slot>().swap(slots_);
        used_ = 0;
        bits_ = 0;
    }

private:
    void grow() noexcept {
        std::vector<Slot> old;
        old.swap(slots_);
        bits_ = bits_ ? bits_ + 1 : 6;
        slots_.assign(std::size_t(1) << bits_, Slot{});
        for (const Slot &slot : old) {
            if (!Traits::used(slot)) continue;
            std::size_t i = home(Traits::home_key(slot));
            while (Traits::used(slots_[i])) i = next(i);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    unsigned bits_ = 0;
};

} // namespace sorvane
