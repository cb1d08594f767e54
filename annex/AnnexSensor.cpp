/*
 * Converts one sensor record between its stored bytes and the object, field after field with no
 * tags between them, so Read and Write must keep the same order. Read adapts to the format it is
 * given; Write takes none and produces the one layout with double altitudes and a data version.
 * Check then judges the type code alone.
 */
#include "annex/AnnexSensor.h"

#include "annex/AnnexFields.h"
#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexSensor::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    searchFrequencies = r.u32();
    illuminationFrequencies = r.u32();
    sensorType = r.u32();
    searchSignal = r.i16();
    illuminationSignal = r.i16();
    activeDetectionDiff = r.i16();
    activeTrackingDiff = r.i16();
    passiveDetectionDiff = r.i16();
    maxTracks = r.u8();
    textIndex = r.u16();
    // Both altitudes share one stored width; taking the wrong one would shift every field after
    // them.
    const bool doubles = f.atLeast(kDoubleAltitudeVersion);
    maxAltitude = ReadAltitude(r, doubles);
    minAltitude = ReadAltitude(r, doubles);
    searchType = r.u32();
    maxRange_nm = r.u16();
    minRange_yd = r.u16();
    rangeAccuracy_yd = r.u16();
    bearingAccuracy_10thDeg = r.u8();
    ecmType = r.u32();
    name = ReadAnnexString(r);
    // Without a data version the record ends at the name, and the field keeps its previous value,
    // 0 in a new object.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexSensor::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(searchFrequencies);
    w.u32(illuminationFrequencies);
    w.u32(sensorType);
    w.i16(searchSignal);
    w.i16(illuminationSignal);
    w.i16(activeDetectionDiff);
    w.i16(activeTrackingDiff);
    w.i16(passiveDetectionDiff);
    w.u8(maxTracks);
    w.u16(textIndex);
    w.f64(maxAltitude);
    w.f64(minAltitude);
    w.u32(searchType);
    w.u16(maxRange_nm);
    w.u16(minRange_yd);
    w.u16(rangeAccuracy_yd);
    w.u8(bearingAccuracy_10thDeg);
    w.u32(ecmType);
    WriteAnnexString(w, name);
    w.u32(dataVersion);
}

// Codes 0 to 17 pass, so a sensor of type None is accepted; 18 gives the error text.
const char* AnnexSensor::Check() const
{
    return sensorType > kMaxSensorType ? "unknown sensor type" : nullptr;
}
