#pragma once
// A counted reference to a Tcl value. Every word of every Tk command travels
// as one of these, so outside text (device names, paths, error texts, font
// families) is never parsed as script.

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

struct Tcl_Obj;

namespace tovra::tk {

class Obj {
public:
    Obj() noexcept = default;
    Obj(std::string_view s);
    Obj(const char* s) : Obj(std::string_view(s)) {}
    Obj(const std::string& s) : Obj(std::string_view(s)) {}
    template <std::integral T>
    Obj(T v) : Obj(static_cast<long long>(v), Wide{}) {}
    Obj(double v);

    // A number that the toolkit will also read as text: made with its
    // shortest text that reads back as the same double, which costs a small
    // part of what Tcl's own conversion would when the toolkit asks for the
    // text (item creation and option values do, to tell options from
    // coordinates and to parse them). The value is the same either way.
    static Obj number(double v);

    // A list of the given elements.
    static Obj list(std::span<const Obj> items);
    static Obj list(std::initializer_list<Obj> items) { return list(std::span<const Obj>(items.begin(), items.size())); }
    // Takes a reference to an existing value.
    static Obj ref(Tcl_Obj* o) noexcept;

    Obj(const Obj& o) noexcept;
    Obj(Obj&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Obj& operator=(Obj o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Obj();

    Tcl_Obj* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // The value as UTF-8 text.
    std::string str() const;

private:
    struct Wide {};
    Obj(long long v, Wide);
    Tcl_Obj* p_ = nullptr;
};

}  // namespace tovra::tk
