// TADIL J unit information and track numbers as a unit record carries them. Byte 0 (modulo 3) picks the
// unit information block, a 15-bit or a 19-bit number; the rest is the stream. What reads is written and
// read back equal; a number's five-character text decodes back to it.
#include <type_traits>

#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "tadilj/TADILJUnitInformation.h"

namespace {

template <class T>
void ReadBack(ByteReader& r)
{
    T read;
    if (!read.Read(r)) return;
    ByteWriter w;
    read.Write(w);
    ByteReader back(w.Data());
    T again;
    FuzzCheck(again.Read(back) && back.Left() == 0 && again == read, "TADIL J record reads back equal");
    if constexpr (!std::is_same_v<T, TADIL_J::TADILJUnitInformation>) {
        T decoded;
        FuzzCheck(decoded.Set(read.Text()) && decoded == read, "a track number's text decodes back");
    }
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    ByteReader r(FuzzBytes(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0: ReadBack<TADIL_J::TADILJUnitInformation>(r); break;
    case 1: ReadBack<TADIL_J::TADILJTrackID15>(r); break;
    default: ReadBack<TADIL_J::TADILJTrackID19>(r); break;
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    using namespace TADIL_J;
    TADILJUnitInformation info;
    info.SetOwnTrackID(TADILJTrackID15(01234));
    info.SetReportingTrackIDBlock(TADILJTrackID19(0400), TADILJTrackID19(0477));
    info.SetCraftTrackIDBlock(TADILJTrackID15(02000), TADILJTrackID15(02077));
    ByteWriter unit;
    info.Write(unit);
    ByteWriter longer;  // a later form: counted bytes past the fields
    longer.u16(TADILJUnitInformation::kFormBytes + 3);
    longer.bytes(unit.Data().substr(2));
    longer.bytes(std::string("\1\2\3", 3));
    ByteWriter n15, n19;
    TADILJTrackID15(077777).Write(n15);
    TADILJTrackID19(01234567).Write(n19);
    return {
        {"unit-information", std::string(1, '\0') + unit.Data()},
        {"unit-information-later-form", std::string(1, '\0') + longer.Data()},
        {"track-15", std::string(1, '\1') + n15.Data()},
        {"track-19", std::string(1, '\2') + n19.Data()},
    };
}
