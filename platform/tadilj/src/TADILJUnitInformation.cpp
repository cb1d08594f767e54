/*
 * Stores a unit's two number blocks as given and leaves the search for a free number to
 * FirstFreeTrackNumber, which judges the limits when asked.
 */
#include "tadilj/TADILJUnitInformation.h"

#include "tadilj/TrackIDBlock.h"

namespace TADIL_J {

// The limits are not checked against each other: a reversed block is kept, and the search in it
// gives 0.
void TADILJUnitInformation::SetReportingTrackIDBlock(const TADILJTrackID19& first, const TADILJTrackID19& last)
{
    m_reportingFirst = first;
    m_reportingLast = last;
}

void TADILJUnitInformation::GetReportingTrackIDBlock(TADILJTrackID19& first, TADILJTrackID19& last) const
{
    first = m_reportingFirst;
    last = m_reportingLast;
}

void TADILJUnitInformation::SetCraftTrackIDBlock(const TADILJTrackID15& first, const TADILJTrackID15& last)
{
    m_craftFirst = first;
    m_craftLast = last;
}

void TADILJUnitInformation::GetCraftTrackIDBlock(TADILJTrackID15& first, TADILJTrackID15& last) const
{
    first = m_craftFirst;
    last = m_craftLast;
}

unsigned TADILJUnitInformation::FirstFreeReportingTrackID(const std::set<std::uint32_t>& used) const
{
    return FirstFreeTrackNumber(m_reportingFirst.Get(), m_reportingLast.Get(), used);
}

// With a craft block of 00100 to 00107, which is 64 to 71, and 64 and 65 in used, the answer is
// 66.
unsigned TADILJUnitInformation::FirstFreeCraftTrackID(const std::set<std::uint32_t>& used) const
{
    return FirstFreeTrackNumber(m_craftFirst.Get(), m_craftLast.Get(), used);
}

// Read passes this to the reader's Fail; a count of 20 is reported as below the 21 bytes.
std::string TADILJUnitInformation::CountTooSmall(std::uint16_t count)
{
    return "TADIL J unit information: count " + std::to_string(count) + " is below the " +
           std::to_string(kFormBytes) + " bytes of form 1";
}

std::string TADILJUnitInformation::CountBeyondStream(std::uint16_t count, std::size_t left)
{
    return "TADIL J unit information: count " + std::to_string(count) + " runs past the " + std::to_string(left) +
           " bytes left";
}

}  // namespace TADIL_J
