#pragma once
// A unit's TADIL J identity: its own track number, the block of numbers it gives the tracks it reports and
// the block it gives the aircraft and weapons it launches. Empty (all five 0) until set.
//
// Stream form (self-delimiting, so a unit record can carry it): u16 count of the bytes that follow,
// u8 form version (1), then five u32: own, reporting first, reporting last, craft first, craft last.
// A reader of form 1 skips counted bytes beyond its fields, so a later form may add some.
#include "tadilj/TADILJTrackID15.h"
#include "tadilj/TADILJTrackID19.h"
#include "tadilj/TrackStream.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace TADIL_J {

class TADILJUnitInformation {
public:
    static constexpr std::uint8_t kFormVersion = 1;
    /// Bytes form 1 counts after the u16 count: the version and five u32.
    static constexpr std::uint16_t kFormBytes = 1 + 5 * 4;

    void SetOwnTrackID(const TADILJTrackID15& own) { m_own = own; }
    const TADILJTrackID15& GetOwnTrackID() const { return m_own; }

    void SetReportingTrackIDBlock(const TADILJTrackID19& first, const TADILJTrackID19& last);
    void GetReportingTrackIDBlock(TADILJTrackID19& first, TADILJTrackID19& last) const;
    void SetCraftTrackIDBlock(const TADILJTrackID15& first, const TADILJTrackID15& last);
    void GetCraftTrackIDBlock(TADILJTrackID15& first, TADILJTrackID15& last) const;

    /// The five-character texts the setup dialog and the map label show.
    std::string OwnTrackIDText() const { return m_own.Text(); }
    std::string ReportingBlockFirstText() const { return m_reportingFirst.Text(); }
    std::string ReportingBlockLastText() const { return m_reportingLast.Text(); }
    std::string CraftBlockFirstText() const { return m_craftFirst.Text(); }
    std::string CraftBlockLastText() const { return m_craftLast.Text(); }

    /// The lowest number of the block not in used (a network's numbers in use); 0 when none is free.
    unsigned FirstFreeReportingTrackID(const std::set<std::uint32_t>& used) const;
    unsigned FirstFreeCraftTrackID(const std::set<std::uint32_t>& used) const;

    bool operator==(const TADILJUnitInformation&) const = default;

    template <TrackWriter W>
    void Write(W& w) const
    {
        w.u16(kFormBytes);
        w.u8(kFormVersion);
        m_own.Write(w);
        m_reportingFirst.Write(w);
        m_reportingLast.Write(w);
        m_craftFirst.Write(w);
        m_craftLast.Write(w);
    }

    /// Reads one block. A count beyond the stream, a count too small for form 1, version 0 or a number
    /// above its kind's largest fails the reader with the reason; on any failure nothing changes here.
    template <TrackReader R>
    bool Read(R& r)
    {
        const std::uint16_t count = r.u16();
        if (!r.ok()) return false;
        if (count < kFormBytes) {
            r.Fail(CountTooSmall(count));
            return false;
        }
        if constexpr (requires { { r.Left() } -> std::convertible_to<std::size_t>; }) {
            if (count > r.Left()) {
                r.Fail(CountBeyondStream(count, r.Left()));
                return false;
            }
        }
        const std::uint8_t version = r.u8();
        if (r.ok() && version == 0) {
            r.Fail("TADIL J unit information: form version 0 is not valid");
            return false;
        }
        TADILJUnitInformation read;
        read.m_own.Read(r);
        read.m_reportingFirst.Read(r);
        read.m_reportingLast.Read(r);
        read.m_craftFirst.Read(r);
        read.m_craftLast.Read(r);
        detail::Skip(r, count - kFormBytes);
        if (!r.ok()) return false;
        *this = read;
        return true;
    }

private:
    static std::string CountTooSmall(std::uint16_t count);
    static std::string CountBeyondStream(std::uint16_t count, std::size_t left);

    TADILJTrackID15 m_own;
    TADILJTrackID19 m_reportingFirst;
    TADILJTrackID19 m_reportingLast;
    TADILJTrackID15 m_craftFirst;
    TADILJTrackID15 m_craftLast;
};

}  // namespace TADIL_J
