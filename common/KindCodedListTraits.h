#pragma once
// List traits for polymorphic element families whose full record is preceded by a one-byte kind code:
// a read creates the element through the family's factory from that code. An unknown code fails the
// reader (the stream is rejected) instead of ending the program.
#include <cstdint>
#include <memory>
#include <string>

#include "common/IDListTraits.h"

/// Create: kind code -> new element, null for a code the family does not know.
/// KindOf: the code an element writes (constant per class).
template <class T, std::unique_ptr<T> (*Create)(std::uint8_t), std::uint8_t (*KindOf)(T&)>
struct KindCodedListTraits : IDListDefaultTraits<T> {
    static constexpr bool kSetHighestAfterRead = false;
    static constexpr bool kHasFilteredRead = false;
    static constexpr std::size_t kMinRecordBytes = 2;

    static std::unique_ptr<T> ReadNew(ByteReader& r)
    {
        const std::uint8_t code = r.u8();
        if (!r.ok()) return nullptr;
        std::unique_ptr<T> e = Create(code);
        if (!e) {
            r.Fail(std::string("unknown type code ") + std::to_string(code) + " for " + IDListDefaultTraits<T>::TypeName());
            return nullptr;
        }
        e->Read(r);
        if (!r.ok()) return nullptr;
        return e;
    }
    static void WriteFull(T& e, ByteWriter& w)
    {
        w.u8(KindOf(e));
        e.Write(w);
    }
    /// A change entry carries no kind code: no temporary can consume it.
    static std::unique_ptr<T> NewTemporary() { return nullptr; }
};
