#include "MPLR/AnnexImage.h"

#include "annex/AnnexLists.h"

std::string BuildAnnexImage()
{
    if (AirFacilityAnnex == nullptr || WarheadAnnex == nullptr) return {};
    const AnnexFormat format = CurrentAnnexFormat();
    ByteWriter w;
    w.u32(format.annexVersion);
    for (std::uint16_t part : format.version) w.u16(part);
    for (auto i = static_cast<std::uint8_t>(AnnexFileIndex::AirFacility); i <= static_cast<std::uint8_t>(AnnexFileIndex::Warhead); ++i)
        WriteAnnexList(static_cast<AnnexFileIndex>(i), w);
    return w.Data();
}
