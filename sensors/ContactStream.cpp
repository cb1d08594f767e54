// Whole-contact records of files and events, and the change records of replays.
#include <bit>
#include <cstring>
#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/StreamHelpers.h"
#include "sensors/Contact.h"
#include "common/ClientDelta.h"
#include "common/ReadChecks.h"

namespace {
// Record and PlaybackChanges test and clear this channel only, so marks kept for other channels,
// such as those of clients, outlive a replay record.
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

bool AtLeast(const FormatVersion& v, int a, int b, int c, int d)
{
    return v >= FormatVersion(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
                              static_cast<std::uint16_t>(d));
}

// The count goes first, then the ids in list order; ReadIds relies on exactly this form.
void WriteIds(const IDRecList& list, ByteWriter& w)
{
    w.count16(list.Count(), "contact emitters");
    for (IDRec* r = list.First(); r; r = IDRecList::Next(r)) w.u16(r->GetId());
}

// Ids are added to what the list already holds. A failure midway returns false but keeps the ids
// inserted so far, so the caller has to drop the contact.
bool ReadIds(IDRecList& list, ByteReader& r)
{
    const std::uint16_t n = r.u16();
    // The 2 is the size in bytes of one id as read below; it has to follow any change of the entry
    // form.
    if (!r.CheckCount(n, 2, "contact emitters")) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t id = r.u16();
        if (!r.ok()) return false;
        list.Insert(std::make_unique<IDRec>(id));
    }
    return true;
}

// Area form of files and change records: u16 vertex count (0 = none), then the polygon when not 0.
void WriteArea(const Uncertain_Poly* area, ByteWriter& w)
{
    // A missing area and an empty one both become 0 and both come back as null. Otherwise the
    // count precedes the polygon's own data, which lets ReadArea check one against the other.
    w.u16(area ? area->Count() : 0);
    if (area && area->Count() != 0) area->Write(w);
}

bool ReadArea(std::unique_ptr<Uncertain_Poly>& out, ByteReader& r)
{
    // Clearing first means the caller finds null after a count of 0 and after every failure, never
    // the area from before.
    out.reset();
    const std::uint16_t n = r.u16();
    if (!r.ok()) return false;
    if (n == 0) return true;
    auto poly = Uncertain_Poly::ReadNew(r);
    if (!poly) return false;
    // The count was written from the same polygon, so a difference shows that the stream is
    // damaged or read out of step. Failing here stops the following fields from being filled with
    // shifted bytes.
    if (poly->Count() != n) {
        r.Fail("Contact: area count " + std::to_string(n) + " unlike its polygon's " + std::to_string(poly->Count()));
        return false;
    }
    out = std::move(poly);
    return true;
}

// Each entry takes 10 bytes: 2 for the id and 4 each for time and bits. ReadReporterMap passes
// that same 10 to its count check, so a new member of the entry must change both.
void WriteReporterMap(const Contact::ReporterMap& map, ByteWriter& w)
{
    w.u32(static_cast<std::uint32_t>(map.size()));
    for (const auto& [id, rep] : map) {
        w.u16(id);
        w.u32(rep.time);
        w.u32(rep.bits);
    }
}

bool ReadReporterMap(Contact::ReporterMap& map, ByteReader& r)
{
    const std::uint32_t n = r.u32();
    if (!r.CheckCount(n, 10, "contact reporters")) return false;
    // Entries gather in a local map and replace the caller's only once all are read, so a failed
    // read leaves the old reporters untouched.
    Contact::ReporterMap read;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t id = r.u16();
        const std::uint32_t time = r.u32(), bits = r.u32();
        if (!r.ok()) return false;
        // If an id occurs twice, the first entry stays and the later one is read but ignored.
        read.try_emplace(id, Contact::Reporter{time, bits});
    }
    map = std::move(read);
    return true;
}

// Folds eight groups of four bits into eight single bits: bit k is set when group k holds
// anything. For example 0x305 has groups 0 and 2 filled and becomes 0x5.
std::uint32_t HistoryFromOldForm(std::uint32_t old)
{
    std::uint32_t out = 0;
    for (int k = 0; k < 8; ++k)
        if ((old >> (4 * k)) & 0xF) out |= 1u << k;
    return out;
}

// T is deduced from both arguments, so a value of another type than the field's does not compile.
// This ties the width read from the stream to the width of the field, and is why Read casts the
// type letter it takes from a unit.
template <class T>
void Raw(Datatype<T>& d, T v)
{
    d.SetRaw(v);
}

/// Runs of fixed-size fields gathered little-endian and handed to the writer in one piece: a contact's
/// record is some sixty small fields, written for every report scheduled and every report handled.
/// The bytes are the writer's own field by field.
class Fields {
public:
    explicit Fields(ByteWriter& w) : m_w(w) {}
    // Bytes flushed here land behind anything sent to the writer directly in the meantime. Code
    // that mixes both must therefore call Flush before each direct write, as Contact::Write does.
    ~Fields() { Flush(); }
    // A copy would hold the same gathered bytes and hand them to the writer a second time.
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;
    void u8(std::uint8_t v) { Put(v); }
    void u16(std::uint16_t v) { Put(v); }
    void u32(std::uint32_t v) { Put(v); }
    void i32(std::int32_t v) { Put(static_cast<std::uint32_t>(v)); }
    /// Hands what was gathered to the writer (before a field of its own form).
    void Flush()
    {
        if (m_n != 0) m_w.bytes(m_bytes, m_n);
        m_n = 0;
    }

private:
    template <class U>
    void Put(U v)
    {
        // A value is never split between two flushes: with 126 bytes gathered, a four-byte value
        // would reach 130 of 128, so the 126 go out first and the value starts the buffer anew.
        if (m_n + sizeof(U) > sizeof m_bytes) Flush();
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_bytes + m_n, &v, sizeof(U));
            m_n += sizeof(U);
        } else {
            // Other hosts take the low byte first by shifting, so 0x1234 becomes 34 12 as it does
            // from the plain copy on a little-endian host.
            for (std::size_t i = 0; i < sizeof(U); ++i) m_bytes[m_n++] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    ByteWriter& m_w;
    char m_bytes[128];
    std::size_t m_n = 0;
};
}  // namespace

// Lets an id list create contacts without knowing about versions; these come from the session, so
// the session's context must be set before such a list is read.
std::unique_ptr<Contact> IDListTraits<Contact>::ReadNew(ByteReader& r)
{
    return Contact::ReadNew(r, ContactStreamContext::FromSession());
}

std::unique_ptr<Contact> Contact::ReadNew(ByteReader& r, const ContactStreamContext& ctx)
{
    auto c = std::make_unique<Contact>();
    if (!c->Read(r, ctx)) {
        // Read can return false while the stream still counts as good. Failing it here means that
        // a caller who checks only the reader notices too; a more exact message set earlier is
        // kept.
        if (r.ok()) r.Fail("Contact: damaged record");
        return nullptr;
    }
    return c;
}

void Contact::WriteReporters(ByteWriter& w) const { WriteReporterMap(reporters, w); }

bool Contact::ReadReporters(ByteReader& r) { return ReadReporterMap(reporters, r); }

// Writes the full record in the newest form, without version tests. The order must match Read
// field for field, because nothing in the record names its fields.
void Contact::Write(ByteWriter& w) const
{
    Fields f(w);
    f.u16(GetId());
    f.u32(detectionType);
    f.u32(category);
    f.u32(lastDetectionTime);
    f.u8(side);
    f.u32(historyBits);
    // The name is written straight to the writer, so the 19 bytes gathered so far have to go out
    // first. The other flushes before strings, lists, position and track number serve the same
    // purpose.
    f.Flush();
    WriteString(name.Get(), w);
    f.u16(contactNumber);
    f.u16(signatureFlags);
    f.Flush();
    Q7Position::Write(w);
    WriteArea(area.get(), w);
    f.u16(changeFlags);
    f.u16(peakValue);
    f.u16(unitValue);
    f.u16(threatAir);
    f.u16(threatSurface);
    f.u16(threatSubsurface);
    f.u16(threatLand);
    f.u8(engaged);
    f.u8(missionTargeted);
    f.u32(damageFlags);
    f.u32(expiryTime);
    f.u32(holdDelay);
    f.u16(engagementTallyA);
    f.u16(engagementTallyB);
    f.u16(detectionFlags);
    f.u8(sizeClass);
    f.Flush();
    WriteIds(emitters, w);
    f.u16(classId);
    f.u16(reportingUnit);
    f.i32(detectionStrength);
    f.u8(hasArea);
    f.u32(sweepGate);
    f.u16(sweepCountLast);
    f.u16(sweepCount);
    f.u8(markedHostile);
    f.u16(referenceSpeed);
    f.u16(referenceCourse);
    f.u32(sensorBits);
    // From the type letter on, the fields stand in the order in which Read's version tests admit
    // them. A new field belongs at the very end with its own test in Read; anywhere else it would
    // shift the fields of existing files.
    f.u8(typeLetter);
    f.Flush();
    WriteIds(activeEmitters, w);
    f.u32(trackBits);
    f.u16(course);
    f.u16(speed);
    f.u32(lastTrackTime);
    f.u16(engagementTallyC);
    f.u32(emitterTime);
    f.Flush();
    trackNumber.Write(w);
    WriteReporterMap(reporters, w);
}

bool Contact::Read(ByteReader& r) { return Read(r, ContactStreamContext::FromSession()); }

// Fields that an older form lacks keep the value they had, apart from the type letter and track
// bits, which get substitutes. On false the contact is partly filled and should not be used, which
// is why ReadNew discards it.
bool Contact::Read(ByteReader& r, const ContactStreamContext& ctx)
{
    const FormatVersion& v = ctx.file;
    const FormatVersion& rv = ctx.replayVersion;
    const bool replay = ctx.replay;
    SetId(r.u16());
    Raw(detectionType, r.u32());
    Raw(category, r.u32());
    Raw(lastDetectionTime, r.u32());
    Raw(side, r.u8());
    Raw(historyBits, r.u32());
    std::string text;
    if (!ReadString(text, r)) return false;
    // The whole text has already been taken from the stream, so cutting a long name to 32
    // characters does not disturb the fields behind it.
    if (text.size() > 32) text.resize(32);
    name.SetRaw(text);
    Raw(contactNumber, r.u16());
    std::uint16_t sig = r.u16();
    if (!AtLeast(v, 3, 7, 2, 1)) sig &= 0xFF30;
    Raw(signatureFlags, sig);
    if (!r.ok() || !Q7Position::Read(r, "contact")) return false;
    if (!ReadArea(area, r)) return false;
    // This field, peakValue, expiryTime, holdDelay, the sweep and reference fields, trackBits and
    // trackNumber have no word in the change tracker. They travel in whole records only, so
    // neither replay changes nor client changes carry them.
    changeFlags = r.u16();
    peakValue = r.u16();
    Raw(unitValue, r.u16());
    Raw(threatAir, r.u16());
    Raw(threatSurface, r.u16());
    Raw(threatSubsurface, r.u16());
    Raw(threatLand, r.u16());
    Raw(engaged, r.u8());
    Raw(missionTargeted, r.u8());
    Raw(damageFlags, r.u32());
    expiryTime = r.u32();
    holdDelay = r.u32();
    Raw(engagementTallyA, r.u16());
    Raw(engagementTallyB, r.u16());
    Raw(detectionFlags, r.u16());
    Raw(sizeClass, r.u8());
    if (!r.ok() || !ReadIds(emitters, r)) return false;
    Raw(classId, r.u16());
    Raw(reportingUnit, r.u16());
    Raw(detectionStrength, r.i32());
    Raw(hasArea, r.u8());
    sweepGate = r.u32();
    sweepCountLast = r.u16();
    sweepCount = r.u16();
    Raw(markedHostile, r.u8());
    referenceSpeed = r.u16();
    referenceCourse = r.u16();
    Raw(sensorBits, r.u32());
    if (!r.ok()) return false;
    // The oldest files store no type letter, so it is taken from the unit with the contact's id.
    // That unit must already be loaded; otherwise the letter becomes 0. Nothing is read from the
    // stream in this branch.
    if (!AtLeast(v, 2, 1, 4, 0)) {
        Unit* u = FindUnit(GetId());
        Raw(typeLetter, static_cast<std::uint8_t>(u ? u->TypeLetter() : 0));
    } else {
        Raw(typeLetter, r.u8());
        // A replay counts as new enough here whatever its file version, once the type letter is
        // present.
        if (AtLeast(v, 2, 1, 7, 0) || replay) {
            if (!r.ok() || !ReadIds(activeEmitters, r)) return false;
        }
        if (AtLeast(v, 2, 1, 11, 0) || replay) trackBits = r.u32();
        else trackBits = historyBits;
    }
    if (AtLeast(v, 3, 6, 3, 0) || (replay && AtLeast(rv, 1, 0, 1, 0))) {
        Raw(course, r.u16());
        Raw(speed, r.u16());
    }
    if (AtLeast(v, 3, 7, 0, 0) || (replay && AtLeast(rv, 1, 0, 2, 0))) Raw(lastTrackTime, r.u32());
    if (AtLeast(v, 3, 7, 0, 0) || (replay && AtLeast(rv, 1, 0, 4, 0))) Raw(engagementTallyC, r.u16());
    if (AtLeast(v, 3, 7, 2, 3)) Raw(emitterTime, r.u32());
    // If the stream has already failed, this read and the next are skipped, and the final r.ok()
    // reports the failure.
    if (AtLeast(v, 3, 10, 0, 5) && r.ok() && !trackNumber.Read(r)) return false;
    if (AtLeast(v, 3, 10, 0, 10) && r.ok() && !ReadReporterMap(reporters, r)) return false;
    // Older files hold the history as four-bit groups, so it is converted once here. Newer values
    // must not pass through this, as their bits would be folded together.
    if (!AtLeast(v, 3, 8, 1, 1)) Raw(historyBits, HistoryFromOldForm(historyBits));
    // The loaded area is not yet part of any change record; SetChangeTracking takes the copy that
    // later records compare with.
    recordedArea.reset();
    return r.ok();
}

// Gives every tracked member its word number. The numbers are also the bit positions in replay and
// client changes, so they must agree with Record, PlaybackChanges and ClientContactMembers, and
// renumbering one breaks existing replays.
void Contact::SetChangeTracking(TrackSet mask)
{
    m_bindMask = mask;
    m_tracker.Reset(kWords);
    m_tracker.Clear(mask);
    // The area and the reporters are copied as the starting state. The first record after this
    // call writes these copies as the earlier values, which a backward step restores.
    recordedArea = area ? std::make_unique<Uncertain_Poly>(*area) : nullptr;
    previousReporters = reporters;
    // The position keeps a tracker of its own and reports to word 0 here, so a move shows up as
    // one changed word of the contact.
    changeTracker.SetParent(&m_tracker, mask, 0);
    Q7Position::SetChangeTracking(mask);
    detectionType.Bind(&m_tracker, mask, 1);
    category.Bind(&m_tracker, mask, 2);
    typeLetter.Bind(&m_tracker, mask, 3);
    lastDetectionTime.Bind(&m_tracker, mask, 4);
    side.Bind(&m_tracker, mask, 5);
    historyBits.Bind(&m_tracker, mask, 6);
    name.Bind(&m_tracker, mask, 7);
    contactNumber.Bind(&m_tracker, mask, 8);
    detectionStrength.Bind(&m_tracker, mask, 9);
    unitValue.Bind(&m_tracker, mask, 10);
    threatAir.Bind(&m_tracker, mask, 11);
    threatSurface.Bind(&m_tracker, mask, 12);
    threatSubsurface.Bind(&m_tracker, mask, 13);
    threatLand.Bind(&m_tracker, mask, 14);
    markedHostile.Bind(&m_tracker, mask, 15);
    engaged.Bind(&m_tracker, mask, 16);
    missionTargeted.Bind(&m_tracker, mask, 17);
    damageFlags.Bind(&m_tracker, mask, 18);
    engagementTallyA.Bind(&m_tracker, mask, 19);
    engagementTallyB.Bind(&m_tracker, mask, 20);
    signatureFlags.Bind(&m_tracker, mask, 21);
    speed.Bind(&m_tracker, mask, 22);
    course.Bind(&m_tracker, mask, 23);
    // Word 24, the area, is passed over because a plain pointer cannot be bound; the same goes for
    // the reporters in word 36. Code that changes either has to mark its word itself.
    hasArea.Bind(&m_tracker, mask, 25);
    detectionFlags.Bind(&m_tracker, mask, 26);
    sizeClass.Bind(&m_tracker, mask, 27);
    AttachList(emitters, m_tracker, mask, 28);
    AttachList(activeEmitters, m_tracker, mask, 29);
    classId.Bind(&m_tracker, mask, 30);
    reportingUnit.Bind(&m_tracker, mask, 31);
    sensorBits.Bind(&m_tracker, mask, 32);
    lastTrackTime.Bind(&m_tracker, mask, 33);
    engagementTallyC.Bind(&m_tracker, mask, 34);
    emitterTime.Bind(&m_tracker, mask, 35);
}

void Contact::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    SetChangeTracking(mask);
}

namespace {
// The order of the members in a change record, which is not that of their numbers: position (0)
// follows course (23), for instance. Each word from 0 to 36 appears once. Record and
// PlaybackChanges both walk this list, so existing replays become unreadable if entries move.
constexpr std::uint32_t kRecordOrder[] = {1,  2,  4,  5,  6,  7,  8,  21, 22, 23, 0,  24, 10, 11, 12, 13, 14, 16, 17,
                                          18, 19, 20, 26, 27, 28, 30, 31, 9,  25, 15, 32, 3,  29, 33, 34, 35, 36};
}  // namespace

// Writes the bitmap of changed words, then the data of those words alone. A reader can tell which
// members follow only from the bitmap, so nothing may be marked or cleared between the two.
void Contact::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    for (const std::uint32_t word : kRecordOrder) {
        if (!m_tracker.IsMemberChanged(kReplay, word)) continue;
        switch (word) {
        case 0: Q7Position::RecordChanges(w); break;
        case 1: detectionType.WriteChange(w); break;
        case 2: category.WriteChange(w); break;
        case 3: typeLetter.WriteChange(w); break;
        case 4: lastDetectionTime.WriteChange(w); break;
        case 5: side.WriteChange(w); break;
        case 6: historyBits.WriteChange(w); break;
        case 7: name.Write(w); break;
        case 8: contactNumber.WriteChange(w); break;
        case 9: detectionStrength.WriteChange(w); break;
        case 10: unitValue.WriteChange(w); break;
        case 11: threatAir.WriteChange(w); break;
        case 12: threatSurface.WriteChange(w); break;
        case 13: threatSubsurface.WriteChange(w); break;
        case 14: threatLand.WriteChange(w); break;
        case 15: markedHostile.WriteChange(w); break;
        case 16: engaged.WriteChange(w); break;
        case 17: missionTargeted.WriteChange(w); break;
        case 18: damageFlags.WriteChange(w); break;
        case 19: engagementTallyA.WriteChange(w); break;
        case 20: engagementTallyB.WriteChange(w); break;
        case 21: signatureFlags.WriteChange(w); break;
        case 22: speed.WriteChange(w); break;
        case 23: course.WriteChange(w); break;
        case 24:
            // Both the present area and the one from the last record are written, then the present
            // one becomes the next record's earlier state. Going from A to B to C, the second
            // record holds C and B.
            WriteArea(area.get(), w);
            WriteArea(recordedArea.get(), w);
            recordedArea = area ? std::make_unique<Uncertain_Poly>(*area) : nullptr;
            break;
        case 25: hasArea.WriteChange(w); break;
        case 26: detectionFlags.WriteChange(w); break;
        case 27: sizeClass.WriteChange(w); break;
        case 28: emitters.Record(w); break;
        case 29: activeEmitters.Record(w); break;
        case 30: classId.WriteChange(w); break;
        case 31: reportingUnit.WriteChange(w); break;
        case 32: sensorBits.WriteChange(w); break;
        case 33: lastTrackTime.WriteChange(w); break;
        case 34: engagementTallyC.WriteChange(w); break;
        case 35: emitterTime.WriteChange(w); break;
        case 36:
            // The map now and as of the last record, so that a backward step restores it.
            WriteReporterMap(reporters, w);
            WriteReporterMap(previousReporters, w);
            previousReporters = reporters;
            break;
        default: break;
        }
    }
    // Must come after the loop, which still tests these marks; without it the next record would
    // repeat the same members.
    m_tracker.Clear(kReplay);
}

int Contact::Playback(ByteReader& r, bool forward) { return PlaybackChanges(r, forward, ContactStreamContext::FromSession()); }

// Applies one record made by Record, taking the new values when forward and the earlier ones
// otherwise. The result is 0 on every path, so a caller learns of a failure from the reader alone.
int Contact::PlaybackChanges(ByteReader& r, bool forward, const ContactStreamContext& ctx)
{
    // A contact whose tracking was never set up may have too few words to receive the bitmap.
    if (m_tracker.WordCount() < kWords) m_tracker.Reset(kWords);
    if (!m_tracker.ReadChangedBits(r)) return 0;
    const FormatVersion& rv = ctx.replayVersion;
    for (const std::uint32_t word : kRecordOrder) {
        // A failed stream ends the loop, but the words applied before it stay changed.
        if (!r.ok()) break;
        if (!m_tracker.IsReceived(word)) continue;
        if (word == 34 && !AtLeast(rv, 1, 0, 4, 0)) continue;
        if (word == 35 && !AtLeast(rv, 1, 0, 14, 0)) continue;
        switch (word) {
        case 0: Q7Position::PlaybackChanges(r, forward); break;
        case 1: detectionType.ReadChange(r, forward); break;
        case 2: category.ReadChange(r, forward); break;
        case 3: typeLetter.ReadChange(r, forward); break;
        case 4: lastDetectionTime.ReadChange(r, forward); break;
        case 5: side.ReadChange(r, forward); break;
        case 6: historyBits.ReadChange(r, forward); break;
        case 7: name.Read(r, forward); break;
        case 8: contactNumber.ReadChange(r, forward); break;
        case 9: detectionStrength.ReadChange(r, forward); break;
        case 10: unitValue.ReadChange(r, forward); break;
        case 11: threatAir.ReadChange(r, forward); break;
        case 12: threatSurface.ReadChange(r, forward); break;
        case 13: threatSubsurface.ReadChange(r, forward); break;
        case 14: threatLand.ReadChange(r, forward); break;
        case 15: markedHostile.ReadChange(r, forward); break;
        case 16: engaged.ReadChange(r, forward); break;
        case 17: missionTargeted.ReadChange(r, forward); break;
        case 18: damageFlags.ReadChange(r, forward); break;
        case 19: engagementTallyA.ReadChange(r, forward); break;
        case 20: engagementTallyB.ReadChange(r, forward); break;
        case 21:
            signatureFlags.ReadChange(r, forward);
            if (!AtLeast(ctx.file, 3, 7, 2, 1)) signatureFlags = static_cast<std::uint16_t>(signatureFlags & 0xFF30);
            break;
        case 22: speed.ReadChange(r, forward); break;
        case 23: course.ReadChange(r, forward); break;
        case 24: {
            std::unique_ptr<Uncertain_Poly> now, before;
            // Both areas are read before either is used, even though one direction needs only one
            // of them, because the stream must end up behind the pair. A failed read leaves the
            // contact's area as it was.
            if (!ReadArea(now, r) || !ReadArea(before, r)) break;
            if (forward) {
                area = std::move(now);
                recordedArea = std::move(before);
            } else {
                area = std::move(before);
            }
            // The area cannot report its own change, so its word is marked by hand for the other
            // channels; the replay mark is removed again at the end.
            MarkWord(24);
            break;
        }
        case 25: hasArea.ReadChange(r, forward); break;
        case 26: detectionFlags.ReadChange(r, forward); break;
        case 27: sizeClass.ReadChange(r, forward); break;
        case 28: emitters.Playback(r, forward); break;
        case 29: activeEmitters.Playback(r, forward); break;
        case 30: classId.ReadChange(r, forward); break;
        case 31: reportingUnit.ReadChange(r, forward); break;
        case 32: sensorBits.ReadChange(r, forward); break;
        case 33: lastTrackTime.ReadChange(r, forward); break;
        case 34: engagementTallyC.ReadChange(r, forward); break;
        case 35: emitterTime.ReadChange(r, forward); break;
        case 36: {
            ReporterMap now, before;
            if (!ReadReporterMap(now, r) || !ReadReporterMap(before, r)) break;
            // Both maps have been read by now, so the reader stands behind the pair whichever one
            // is kept.
            reporters = forward ? std::move(now) : std::move(before);
            break;
        }
        default: break;
        }
    }
    // Values set during playback may have marked their words; clearing them keeps a played-back
    // change from being recorded as a new one.
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- per-client change write ----

template <class Io>
void ClientContactMembers(Io& io, Contact& c)
{
    // One walk serves both directions, with io deciding whether a member is written or read, so
    // the two sides cannot get out of step. The sequence equals kRecordOrder but is spelled out
    // here, so a new member has to be added in both places.
    io.Value(1, c.detectionType);
    io.Value(2, c.category);
    io.Value(4, c.lastDetectionTime);
    io.Value(5, c.side);
    io.Value(6, c.historyBits);
    io.Value(7, c.name);
    io.Value(8, c.contactNumber);
    io.Value(21, c.signatureFlags);
    io.Value(22, c.speed);
    io.Value(23, c.course);
    io.Part(
        0,
        [&](ByteWriter& w, std::uint32_t mask) {
            // Word 0 holds a smaller change record with its own bitmap: word 0 for the location
            // and word 1 for the altitude. A contact that only climbs therefore sends no
            // coordinates.
            ClientDeltaWriter position(w, c.changeTracker, mask);
            position.Bitmap();
            // Latitude and longitude share one word, so a change of either sends both.
            position.Part(0, [&](ByteWriter& out, std::uint32_t) {
                out.i32(c.location.latitude.Get());
                out.i32(c.location.longitude.Get());
            });
            position.Value(1, c.altitude);
            // The position's marks live in changeTracker, while the closing io.Clear belongs to
            // the contact's own tracker, so they are cleared here.
            position.Clear(0, 1);
        },
        [&](ByteReader& r) {
            ClientDeltaReader position(r, c.changeTracker);
            if (!position.Bitmap()) return;
            if (position.Has(0)) {
                const std::int32_t lat = r.i32(), lon = r.i32();
                // Both coordinates are checked before either is set. A refused pair leaves the
                // location whole and skips the altitude too.
                if (!CheckPosition(r, lat, lon, "contact position change")) return;
                c.location.latitude.Set(lat);
                c.location.longitude.Set(lon);
            }
            if (position.Has(1)) {
                const double alt = ReadAltitude(r, "contact altitude change");
                // After a failed read the returned altitude is not used, and the old one stays.
                if (r.ok()) c.altitude.Set(alt);
            }
        });
    // Only the present area is sent, not the pair that Record writes, since this form has no
    // backward step. A count of 0 removes the receiver's area; a failed read keeps it.
    io.Part(
        24, [&](ByteWriter& w, std::uint32_t) { WriteArea(c.Area(), w); },
        [&](ByteReader& r) {
            std::unique_ptr<Uncertain_Poly> read;
            if (ReadArea(read, r)) c.area = std::move(read);
        });
    io.Value(10, c.unitValue);
    io.Value(11, c.threatAir);
    io.Value(12, c.threatSurface);
    io.Value(13, c.threatSubsurface);
    io.Value(14, c.threatLand);
    io.Value(16, c.engaged);
    io.Value(17, c.missionTargeted);
    io.Value(18, c.damageFlags);
    io.Value(19, c.engagementTallyA);
    io.Value(20, c.engagementTallyB);
    io.Value(26, c.detectionFlags);
    io.Value(27, c.sizeClass);
    io.List(28, c.emitters);
    io.Value(30, c.classId);
    io.Value(31, c.reportingUnit);
    io.Value(9, c.detectionStrength);
    io.Value(25, c.hasArea);
    io.Value(15, c.markedHostile);
    io.Value(32, c.sensorBits);
    io.Value(3, c.typeLetter);
    io.List(29, c.activeEmitters);
    io.Value(33, c.lastTrackTime);
    io.Value(34, c.engagementTallyC);
    io.Value(35, c.emitterTime);
    // The complete map is sent even when one reporter changed, and it replaces the receiver's map,
    // so reporters that are gone disappear there as well.
    io.Part(
        36, [&](ByteWriter& w, std::uint32_t) { WriteReporterMap(c.reporters, w); },
        [&](ByteReader& r) {
            Contact::ReporterMap read;
            if (ReadReporterMap(read, r)) c.reporters = std::move(read);
        });
    // Comes last because the members above are chosen by the marks.
    io.Clear();
}

// The mask selects whose changes are written, so each channel can lag behind the others. The
// bitmap must precede the members, as the receiver picks its reads by it.
void Contact::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientContactMembers(io, *this);
}

void Contact::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Without a readable bitmap there is no telling which members follow, so the contact is left
    // unchanged.
    if (!io.Bitmap()) return;
    ClientContactMembers(io, *this);
}
