#include "MPLR/AnnexImage.h"

#include "annex/AnnexLists.h"

std::string BuildAnnexImage()
{
    if (AirFacilityAnnex == nullptr || WarheadAnnex == nullptr) return {};
    // The records are written in this program's own form, whatever file they were loaded from.
    ByteWriter w;
    w.u32(kCurrentAnnexVersion);
    for (std::uint16_t part : kCurrentDatabaseFormatVersion) w.u16(part);
    for (auto i = static_cast<std::uint8_t>(AnnexFileIndex::AirFacility); i <= static_cast<std::uint8_t>(AnnexFileIndex::Warhead); ++i)
        WriteAnnexList(static_cast<AnnexFileIndex>(i), w);
    return w.Data();
}
