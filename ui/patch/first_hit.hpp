#pragma once
// Hit tests over a list of canvas objects walk it in creation order and the
// first object that answers wins, although later ones are drawn above it.

#include <memory>
#include <vector>

namespace tovra::ui {

template <class T>
T* first_hit(const std::vector<std::unique_ptr<T>>& objects, double x, double y) noexcept {
    for (const auto& o : objects)
        if (o->hit_test(x, y)) return o.get();
    return nullptr;
}

}  // namespace tovra::ui
