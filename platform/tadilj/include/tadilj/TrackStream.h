#pragma once
// What the library needs of a byte stream: the core's ByteReader and ByteWriter fit as they are, and so
// does any reader with u8/u16/u32, ok() and Fail(reason) that stays failed after a bad read.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace TADIL_J {

template <class R>
concept TrackReader = requires(R& r, std::string why) {
    { r.u8() } -> std::convertible_to<std::uint8_t>;
    { r.u16() } -> std::convertible_to<std::uint16_t>;
    { r.u32() } -> std::convertible_to<std::uint32_t>;
    { r.ok() } -> std::convertible_to<bool>;
    r.Fail(std::move(why));
};

template <class W>
concept TrackWriter = requires(W& w) {
    w.u8(std::uint8_t{});
    w.u16(std::uint16_t{});
    w.u32(std::uint32_t{});
};

namespace detail {

/// Passes over n bytes; a reader without a bulk skip goes byte by byte and fails when they run out.
template <TrackReader R>
void Skip(R& r, std::size_t n)
{
    if constexpr (requires { r.bytes(n); }) {
        r.bytes(n);
    } else {
        for (std::size_t i = 0; i < n && r.ok(); ++i) r.u8();
    }
}

}  // namespace detail
}  // namespace TADIL_J
