#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The registries' handle rule: a handle is a slot's position counted from 1, 0 names no
// object, a freed slot is reused lowest first, and the list never shrinks. Deleter frees
// an object that needs more than delete (device objects to release first).
template <typename T, typename Deleter = std::default_delete<T>>
class HandleSlots {
public:
    // Stores the object in the lowest empty slot and returns its handle; 0 for null.
    int32_t Add(std::unique_ptr<T, Deleter> object) {
        if (!object) return 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i]) {
                slots_[i] = std::move(object);
                return static_cast<int32_t>(i + 1);
            }
        }
        slots_.push_back(std::move(object));
        return static_cast<int32_t>(slots_.size());
    }

    // The object behind a handle; null for 0, a handle past the list or an empty slot.
    T* Find(int64_t handle) const {
        if (handle < 1 || handle > static_cast<int64_t>(slots_.size())) return nullptr;
        return slots_[static_cast<size_t>(handle - 1)].get();
    }

    // Empties the slot and hands its object to the caller (null when there was none).
    std::unique_ptr<T, Deleter> Take(int64_t handle) {
        if (!Find(handle)) return nullptr;
        return std::move(slots_[static_cast<size_t>(handle - 1)]);
    }

    bool Free(int64_t handle) { return Take(handle) != nullptr; }

    // Slots ever used, empty or not: the highest handle handed out.
    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }

    // Frees every object and forgets the slots (engine shutdown).
    void Clear() { slots_.clear(); }

    // Calls f(handle, object) for every occupied slot, lowest handle first.
    template <typename F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i]) f(static_cast<int32_t>(i + 1), *slots_[i]);
    }

private:
    std::vector<std::unique_ptr<T, Deleter>> slots_;
};
