#include "ui/tk/obj.hpp"

#include <tcl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <climits>
#include <vector>

namespace tovra::tk {

namespace {
Tcl_Obj* held(Tcl_Obj* o) noexcept {
    Tcl_IncrRefCount(o);
    return o;
}
int tcl_length(std::size_t n) {
    // Tcl measures strings in int; longer texts than 2 GB never reach the window.
    return static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(INT_MAX)));
}
}  // namespace

Obj::Obj(std::string_view s) : p_(held(Tcl_NewStringObj(s.data(), tcl_length(s.size())))) {}
Obj::Obj(long long v, Wide) : p_(held(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(double v) : p_(held(Tcl_NewDoubleObj(v))) {}

Obj Obj::number(double v) {
    Obj out(v);
    // Tcl's texts for infinities and NaN are its own.
    if (!std::isfinite(v) || out.p_->bytes != nullptr) return out;
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    if (res.ec != std::errc{}) return out;
    const auto n = static_cast<std::size_t>(res.ptr - buf.data());
    // A fresh double has no text yet; Tcl takes one allocated with its
    // allocator, terminated, as its own.
    char* text = Tcl_Alloc(static_cast<unsigned>(n + 1));
    std::memcpy(text, buf.data(), n);
    text[n] = '\0';
    out.p_->bytes = text;
    out.p_->length = static_cast<int>(n);
    return out;
}

Obj Obj::list(std::span<const Obj> items) {
    std::vector<Tcl_Obj*> raw;
    raw.reserve(items.size());
    for (const Obj& o : items) raw.push_back(o.get());
    Obj out;
    out.p_ = held(Tcl_NewListObj(tcl_length(raw.size()), raw.data()));
    return out;
}

Obj Obj::ref(Tcl_Obj* o) noexcept {
    Obj out;
    if (o) out.p_ = held(o);
    return out;
}

Obj::Obj(const Obj& o) noexcept : p_(o.p_) {
    if (p_) Tcl_IncrRefCount(p_);
}

Obj::~Obj() {
    if (p_) Tcl_DecrRefCount(p_);
}

std::string Obj::str() const {
    if (!p_) return {};
    int len = 0;
    const char* s = Tcl_GetStringFromObj(p_, &len);
    return std::string(s, static_cast<std::size_t>(len));
}

}  // namespace tovra::tk
