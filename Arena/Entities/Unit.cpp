/*
 * Implements what units of differing types share: creation from a type letter, the full saved
 * record, the change streams for replays and multiplayer clients, speed and fuel arithmetic,
 * change of side and removal. A saved unit starts in ReadNew, which turns its letter into an
 * object through the registered creators and lets that object read the rest. From then on changes
 * mark words in one tracker, and the replay and client writers send the marked members and clear
 * the marks for their own channels. The session's file and replay versions decide which members a
 * reader expects, so write order, read order and version tests have to stay in step. Speed changes
 * choose the plant, on which fuel use, endurance and the data block then depend.
 */
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitSensingRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/SignatureExtension.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteUnitEvent.h"
#include "Math/NavMath.h"
#include "annex/AnnexFormat.h"
#include "common/ClassManager.h"
#include "common/ReadChecks.h"
#include "common/StreamHelpers.h"
#include "common/WeatherAtPosition.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AirFacility.h"
#include "sensors/Network.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kUnknownLetterText = 8061532;

bool FileVersionAtLeast(const FormatVersion& v)
{
    // Without a session the data counts as current, so version-dependent members are all expected.
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= v;
}

// Change streams of the replay being played (the current form while recording).
bool StreamAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || !s->replayPlayback || s->replayFileVersion >= v;
}

std::mutex& FactoryLock()
{
    // The lock and the table are function-local statics, built on first use. A class may therefore
    // register from another file's static initialiser, whatever order those initialisers run in.
    static std::mutex m;
    return m;
}
std::map<char, UnitCreator>& Factory()
{
    static std::map<char, UnitCreator> table;
    return table;
}
}  // namespace

void RegisterUnitClass(char letter, UnitCreator creator)
{
    std::lock_guard hold(FactoryLock());
    // An empty creator withdraws the letter, after which UnitFactory returns null for it;
    // registering a letter again replaces its creator.
    if (creator) Factory()[letter] = std::move(creator);
    else Factory().erase(letter);
}

std::unique_ptr<Unit> UnitFactory(char letter)
{
    UnitCreator make;
    {
        std::lock_guard hold(FactoryLock());
        const auto it = Factory().find(letter);
        if (it == Factory().end()) return nullptr;
        // The creator is copied under the lock and called after the lock is released. The mutex is
        // not recursive, so a constructor that registered a class or made another unit while it
        // was held would deadlock.
        make = it->second;
    }
    return make();
}

std::unique_ptr<Unit> IDListTraits<Unit>::ReadNew(ByteReader& r)
{
    // The letter is consumed here, which is why Write puts it before WriteUnit and Read starts at
    // the id. An unknown letter fails the reader with a message, because the length of the record
    // that follows cannot be known; a unit whose Read fails is destroyed and null returned.
    const char letter = static_cast<char>(r.u8());
    if (!r.ok()) return nullptr;
    auto u = UnitFactory(letter);
    if (!u) {
        std::string text = ResourceLoader::Load(kUnknownLetterText);
        if (text.empty()) text = "Unknown unit type";
        r.Fail(text + " '" + std::string(1, letter) + "'");
        return nullptr;
    }
    if (!u->Read(r)) return nullptr;
    return u;
}

Unit::Unit(std::uint16_t id, char typeLetter) : TreeList<Unit>(id), speedPercent(100), maxSpeedPercent(100),
                                                m_typeLetter(typeLetter)
{
    flags.SetBits(kFlagCommsOn);
}

Unit::~Unit()
{
    const Session* s = CurrentSession();
    // The multiplayer client leaves a unit's network to the server.
    if (!(s && s->replayPlayback) && sensing::GetBuild() != sensing::Build::Client) {
        flags.SetRaw(flags | kFlagRemoved);  // going: nothing left to record
        if (networkId != 0)
            if (Network* n = FindNetwork(networkId)) n->RemoveMember(GetId());
    }
    EndFastUpdate();
    if (Arena* world = CurrentWorld()) world->ForgetUnit(*this);  // still linked here: cursors move on
    if (signatureExtension) signatureExtension->Release();
    signatureExtension = nullptr;
    SetDamageModel(nullptr);
}

void Unit::SetDamageModel(IDamageModel* model)
{
    // The model's reference is taken over without an AddRef, and the one held before is released.
    // Null simply drops the model, as the destructor does.
    if (damageModel) damageModel->Release();
    damageModel = model;
}

void Unit::BeginFastUpdate()
{
    Session* s = CurrentSession();
    // The flag bit records whether this unit is already counted in the session, so repeated calls
    // add one to fastUpdateCount and not more. EndFastUpdate relies on the same bit to take that
    // one off again.
    if ((flags2 & kFlags2FastUpdate) || !s) return;
    flags2.SetBits(kFlags2FastUpdate);
    ++s->fastUpdateCount;
}

void Unit::EndFastUpdate()
{
    Session* s = CurrentSession();
    if (!(flags2 & kFlags2FastUpdate) || !s) return;
    flags2.ClearBits(~kFlags2FastUpdate);
    if (s->fastUpdateCount > 0) --s->fastUpdateCount;
}

// ---- plug-in views ----

plat::HRESULT Unit::QueryInterface(const plat::IID& iid, void** out)
{
    // The result is nulled before the lookup, so an unsupported interface leaves null behind. On
    // success the caller owns a reference and must release it.
    if (!out) return plat::E_POINTER;
    *out = nullptr;
    if (iid == plat::IID_IUnknown) *out = static_cast<plat::IUnknown*>(this);
    else if (iid == IID_IUnitInfo) *out = static_cast<IUnitInfo*>(this);
    else if (iid == IID_IUnitInfo2) *out = static_cast<IUnitInfo2*>(this);
    else return plat::E_NOINTERFACE;
    AddRef();
    return plat::S_OK;
}

std::uint8_t Unit::GetAltitudeBand()
{
    const Propulsion* p = CurrentPropulsion();
    return p ? p->CurrentBandIndex(altitude) : 4;
}

void Unit::GetContactInfo(std::uint32_t contactId, INetContactInfo** info)
{
    if (!info) return;
    // The pointer is both input and output: an interface already in it is released first, so
    // callers must pass null or a valid reference, never an uninitialised pointer. It stays null
    // when the unit's network or the contact is not found.
    if (*info) {
        (*info)->Release();
        *info = nullptr;
    }
    if (Network* n = FindNetwork(networkId))
        if (const Contact* c = n->FindContact(static_cast<std::uint16_t>(contactId))) c->GetNetContactInfo(info);
}

void Unit::CreateSignatureExtension()
{
    // The old extension goes first, so each early return below leaves the unit with none and
    // QuerySignatureExtension then answers false. The new one is stored once Initialize has
    // succeeded; the reference from CreateInstance becomes the unit's and is released in the
    // destructor.
    if (signatureExtension) signatureExtension->Release();
    signatureExtension = nullptr;
    if (m_typeLetter == ' ') return;
    plat::ComPtr<plat::IClassFactory> factory;
    if (!ClassManager::GetClassFactory(CLSID_SignatureExtension, factory)) return;
    void* made = nullptr;
    if (factory->CreateInstance(nullptr, IID_ISignatureExtension, &made) < 0 || !made) return;
    auto* extension = static_cast<ISignatureExtension*>(made);
    if (extension->Initialize(static_cast<IUnitInfo*>(this)) < 0) {
        extension->Release();
        return;
    }
    signatureExtension = extension;
}

bool Unit::QuerySignatureExtension(std::int32_t kind, std::int32_t elevation, std::int32_t bearing, double& value)
{
    // False means no figure was obtained, so callers must test the result before using value.
    return signatureExtension && signatureExtension->GetSignature(kind, elevation, bearing, &value) >= 0;
}

// ---- change recording ----

bool Unit::IsChanged(std::uint32_t mask) { return m_tracker.IsChanged(mask); }

void Unit::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_bindMask = mask;
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    changeTracker.SetParent(&m_tracker, mask, kPlatformPart);
    Platform::SetChangeTracking(mask);
    // Members bound with this mask do not report to the channel with bit value 4. The platform
    // part, both flag words, the two speed percentages and the side keep the full mask and do
    // report to it.
    const TrackSet most = mask & ~4u;
    AttachList(ecmList, m_tracker, most, kEcm);
    flags.Bind(&m_tracker, mask, kFlags);
    AttachList(pendingAttacks, m_tracker, most, kPending);
    AttachList(actualAttacks, m_tracker, most, kActual);
    jammerOn.Bind(&m_tracker, most, kJammer);
    navigationFlags.Bind(&m_tracker, most, kNavigation);
    fuelCommitted.Bind(&m_tracker, most, kFuelCommitted);
    fuelReserve.Bind(&m_tracker, most, kFuelReserve);
    fuelToReturn.Bind(&m_tracker, most, kFuelToReturn);
    reserveRange.Bind(&m_tracker, most, kReserveRange);
    for (std::uint32_t c = 0; c < 4; ++c) {
        // Each schedule takes five consecutive words, first its intermittent byte and then its
        // four values. The last value of the third schedule (c = 2, v = 3) is thus word kSchedules
        // + 14, and the four schedules fill twenty words.
        emissionSchedules[c].intermittent.Bind(&m_tracker, most, kSchedules + 5 * c);
        for (std::uint32_t v = 0; v < 4; ++v) emissionSchedules[c].values[v].Bind(&m_tracker, most, kSchedules + 5 * c + 1 + v);
    }
    flags2.Bind(&m_tracker, mask, kFlags2);
    speedPercent.Bind(&m_tracker, mask, kSpeedPercent);
    maxSpeedPercent.Bind(&m_tracker, mask, kMaxSpeedPercent);
    sideId.Bind(&m_tracker, mask, kSide);
}

void Unit::RecordChanges(ByteWriter& w)
{
    // The bitmap goes first and announces which members follow. PlaybackChanges reads them in
    // exactly this order with no separators, so a member added or moved here must be added or
    // moved there too. The emission schedules have words in the tracker but no data in this
    // stream.
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kEcm)) ecmList.Record(w);
    if (changed(kJammer)) jammerOn.WriteChange(w);
    if (changed(kNavigation)) navigationFlags.WriteChange(w);
    if (changed(kPending)) pendingAttacks.Record(w);
    if (changed(kActual)) actualAttacks.Record(w);
    if (changed(kFuelCommitted)) fuelCommitted.WriteChange(w);
    if (changed(kFuelReserve)) fuelReserve.WriteChange(w);
    if (changed(kFuelToReturn)) fuelToReturn.WriteChange(w);
    if (changed(kReserveRange)) reserveRange.WriteChange(w);
    if (changed(kPlatformPart)) Platform::RecordChanges(w);
    if (changed(kFlags)) flags.WriteChange(w);
    if (changed(kFlags2)) flags2.WriteChange(w);
    if (changed(kDamageModel) && damageModel) {
        ModelStreamOut out(w);
        damageModel->Record(&out);
    }
    if (changed(kSpeedPercent)) speedPercent.WriteChange(w);
    if (changed(kMaxSpeedPercent)) maxSpeedPercent.WriteChange(w);
    if (changed(kSide)) sideId.WriteChange(w);
    // Marks are cleared for the replay channel alone; changes still waiting to go to clients keep
    // theirs.
    m_tracker.Clear(kReplay, 0, kMembers - 1);
}

void Unit::PlaybackInterferenceLevel(ByteReader& r, bool)
{
    // Reached when word 0 of a recorded bitmap is marked. The base unit holds no such level and
    // cannot tell how many bytes to pass over, so it fails the reader, and PlaybackChanges stops
    // there.
    r.Fail("Invalid call to Unit::PlaybackInterferenceLevel()");
}

void Unit::PlaybackSelfNoiseLevel(ByteReader& r, bool)
{
    r.Fail("Invalid call to Unit::PlaybackSelfNoiseLevel()");
}

int Unit::PlaybackChanges(ByteReader& r, bool forward)
{
    // The return value is the shift k between today's member numbers and those of the recording,
    // for code that goes on to read members numbered after these. Zero is returned both for a
    // current recording and on early failure, so the reader's state has to be checked as well.
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [&](int index) { return index >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(index)); };
    if (received(0)) PlaybackInterferenceLevel(r, forward);
    if (received(1) && r.ok()) PlaybackSelfNoiseLevel(r, forward);
    if (!r.ok()) return 0;
    if (received(kEcm) && !ecmList.Playback(r, forward)) return 0;
    if (received(kJammer)) {
        jammerOn.ReadChange(r, forward);
        // The display flag is not in the stream, so it is derived again from the played-back
        // value; otherwise the display would keep the earlier jammer state.
        SetDisplayFlags(kDisplayJammer, jammerOn != 0);
    }
    if (received(kNavigation)) navigationFlags.ReadChange(r, forward);
    if (received(kPending) && !pendingAttacks.Playback(r, forward)) return 0;
    if (received(kActual) && !actualAttacks.Playback(r, forward)) return 0;
    if (received(kFuelCommitted)) fuelCommitted.ReadChange(r, forward);
    if (received(kFuelReserve)) fuelReserve.ReadChange(r, forward);
    if (received(kFuelToReturn)) fuelToReturn.ReadChange(r, forward);
    if (received(kReserveRange)) reserveRange.ReadChange(r, forward);
    if (received(kPlatformPart)) Platform::PlaybackChanges(r, forward);
    if (!r.ok()) return 0;

    // Older recordings lack members; k moves the ones that follow.
    int k = 0;
    if (StreamAtLeast(FormatVersion(1, 0, 4, 0))) {
        if (received(kFlags)) flags.ReadChange(r, forward);
    } else {
        k = -1;
    }
    if (StreamAtLeast(FormatVersion(1, 0, 17, 0))) {
        if (received(kFlags2 + k)) flags2.ReadChange(r, forward);
    } else {
        k -= 1;
    }
    if (StreamAtLeast(FormatVersion(1, 0, 18, 0))) {
        if (received(kDamageModel)) {
            if (!damageModel) {
                // The bytes that follow can be interpreted by the model alone, so without one the
                // rest of the stream could not be located.
                r.Fail("unit " + std::to_string(GetId()) + ": a damage-model change without a damage model");
                return k;
            }
            ModelStreamIn in(r);
            damageModel->Playback(&in, forward);
            if (!r.ok()) return k;
        }
    } else {
        // The damage model's word and the twenty schedule words bound in BindTracker make up these
        // 21.
        k -= 21;
    }
    if (FileVersionAtLeast(FormatVersion(3, 9, 0, 2))) {
        if (received(kSpeedPercent + k)) speedPercent.ReadChange(r, forward);
        if (received(kMaxSpeedPercent + k)) maxSpeedPercent.ReadChange(r, forward);
        if (received(kSide + k)) sideId.ReadChange(r, forward);
    } else {
        k -= 3;
    }
    m_tracker.Clear(kReplay, 0, static_cast<int>(kSide) + k);
    return k;
}

// ---- records ----

void Unit::Write(ByteWriter& w)
{
    w.u8(static_cast<std::uint8_t>(m_typeLetter));
    WriteUnit(w);
}

bool Unit::Read(ByteReader& r) { return ReadUnit(r); }

void Unit::WriteUnit(ByteWriter& w)
{
    w.u16(GetId());
    ecmList.Write(w);
    w.u16(databaseId);
    WriteString(typeCode, w);
    w.u8(jammerOn);
    w.u16(networkId);
    w.u32(flags);
    w.u32(navigationFlags);
    WriteString(name, w);
    w.u16(horizonRange);
    pendingAttacks.Write(w);
    actualAttacks.Write(w);
    w.u32(fuelCommitted);
    w.u32(fuelReserve);
    w.u32(fuelToReturn);
    w.u16(reserveRange);
    w.u32(flags2);
    for (const EmissionSchedule& e : emissionSchedules) {
        w.u8(e.intermittent);
        for (const auto& v : e.values) w.u16(v);
    }
    w.u8(speedPercent);
    w.u8(maxSpeedPercent);
    // A 32-bit 0 or 1 tells the reader whether the track data follows. Track id 0 means none has
    // been assigned, and nothing more is written for it.
    if (tadilInfo.GetOwnTrackID().Get() != 0) {
        w.u32(1);
        tadilInfo.Write(w);
    } else {
        w.u32(0);
    }
    WritePlatform(w);
}

bool Unit::ReadUnit(ByteReader& r)
{
    // The id is kept in a local variable and given to the unit after the whole record has been
    // read. Values go in through SetRaw, so that loading does not count as a change to be
    // recorded.
    const std::uint16_t id = r.u16();
    // A bad position or figure in the record (its own, a path point's) is reported with the unit.
    const ReadRecordScope record("unit " + std::to_string(id));
    if (!FileVersionAtLeast(FormatVersion(3, 10, 0, 0))) {
        ReadInterferenceLevel(r);
        ReadSelfNoiseLevel(r);
    }
    if (!r.ok() || !ecmList.Read(r)) return false;
    if (!ECMRec::StreamHasJammerId()) DropUnkeyedJammingRecords(ecmList);
    databaseId.SetRaw(r.u16());
    if (!ReadString(typeCode, r)) return false;
    jammerOn.SetRaw(r.u8());
    networkId.SetRaw(r.u16());
    flags.SetRaw(r.u32());
    navigationFlags.SetRaw(r.u32());
    if (!ReadString(name, r)) return false;
    horizonRange.SetRaw(r.u16());
    if (!r.ok() || !pendingAttacks.Read(r) || !actualAttacks.Read(r)) return false;
    fuelCommitted.SetRaw(r.u32());
    fuelReserve.SetRaw(r.u32());
    fuelToReturn.SetRaw(r.u32());
    reserveRange.SetRaw(r.u16());
    if (FileVersionAtLeast(FormatVersion(3, 7, 2, 18))) flags2.SetRaw(r.u32());
    if (FileVersionAtLeast(FormatVersion(3, 8, 0, 0))) {
        for (EmissionSchedule& e : emissionSchedules) {
            e.intermittent.SetRaw(r.u8());
            for (auto& v : e.values) v.SetRaw(r.u16());
        }
    }
    const Session* s = CurrentSession();
    const bool percents = !s || s->fileVersion == FormatVersion(3, 9, 0, 2) || s->fileVersion >= FormatVersion(3, 10, 0, 0);
    if (percents) {
        speedPercent.SetRaw(r.u8());
        maxSpeedPercent.SetRaw(r.u8());
    }
    if (FileVersionAtLeast(FormatVersion(3, 10, 0, 4))) {
        const std::uint32_t present = r.u32();
        if (!r.ok()) return false;
        // Write produces 0 or 1 here, so a larger value shows that the reader is out of step with
        // the record. Stopping at once gives an error that names the unit instead of misread
        // fields further on.
        if (present > 1) {
            r.Fail("unit " + std::to_string(id) + ": TADIL J flag " + std::to_string(present));
            return false;
        }
        if (present == 1 && !tadilInfo.Read(r)) return false;
    }
    if (!r.ok() || !ReadPlatform(r)) return false;
    SetId(id);
    if (damageModel && !FileVersionAtLeast(FormatVersion(3, 8, 0, 1)))
        damageModel->Init(static_cast<IUnitInfo*>(this), GetArenaRandomGen());

    SetDisplayFlags(kDisplayJammer, jammerOn == 1);
    // Records without this flag, including those too old to hold flags2 at all, get it derived
    // from their plants. One nuclear plant is enough, so the search ends at the first.
    if (!(flags2 & kFlags2Nuclear)) {
        for (const Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p))
            if (p->primaryKind == engine::kNuclear) {
                flags2.SetRaw(flags2 | kFlags2Nuclear);
                break;
            }
    }
    // The flag came straight from the record without passing through BeginFastUpdate, so the unit
    // is counted here by hand. Otherwise EndFastUpdate would later take off a count that was never
    // added.
    if ((flags2 & kFlags2FastUpdate) && CurrentSession()) ++CurrentSession()->fastUpdateCount;
    GetWeatherAtPosition(location, weather);
    // Both ranges are calculated from the comms list and are not part of the record, so they have
    // to follow ReadPlatform.
    maxCommRange.SetRaw(GetMaxCommRange(true));
    maxCommRangeFree.SetRaw(GetMaxCommRange(false));
    UpdateDataBlock();
    return RebuildAllocations(r);
}

bool Unit::RebuildAllocations(ByteReader& r)
{
    // Reservations are counted afresh from the pending attacks, which makes the attack list the
    // single source. All counters are zeroed first, so a removed unit, whose attacks are dropped
    // below, ends with nothing reserved. Two attacks of 2 and 3 rounds on one mount leave its
    // allocated count at 5.
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        m->allocated = 0;
        for (Mount::WeaponEntry& e : m->weapons) e.reservedCount = 0;
    }
    if (IsRemoved()) {
        while (PendingAttack* p = pendingAttacks.First()) pendingAttacks.Erase(p);
        return true;
    }
    for (PendingAttack* p = pendingAttacks.First(); p; p = IDListOf<PendingAttack>::Next(p)) {
        for (const PendingAttack::AttackRec& a : p->attacks) {
            Mount* m = mounts.Find(a.mountId);
            if (!m) {
                r.Fail("Missing mount found in corrupted scenario.  Load Failed.");
                return false;
            }
            m->allocated += a.quantity;
            Mount::WeaponEntry* e = m->FindWeapon(a.weaponEntryId);
            if (!e) {
                r.Fail("Missing weapon record found in corrupted scenario.  Load Failed.");
                return false;
            }
            // The sum is formed in 32 bits and held at 65535, the limit of the field: 65530 plus
            // 10 stays 65535 instead of wrapping round to 4.
            e->reservedCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(e->reservedCount + a.quantity, 0xFFFF));
        }
    }
    return true;
}

// ---- speed, fuel and reach ----

std::uint16_t Unit::SetSpeed(std::uint16_t v, double x, bool refresh)
{
    // Tries the speed on each plant in turn and keeps the best one. A plant that reaches the
    // ordered speed wins over one that does not; among those that fall short the faster wins; when
    // both suffice, or tie at a speed above zero, the preferred kind decides. With no plant the id
    // and the speed both end at 0.
    propulsionId = 0;
    Propulsion* best = nullptr;
    std::uint32_t given = 0;
    for (Propulsion* e = propulsion.First(); e; e = IDListOf<Propulsion>::Next(e)) {
        const std::uint32_t d = static_cast<std::uint32_t>(e->SelectSetting(v, x));
        const std::uint32_t m = e->MaxSpeed(x);
        const std::uint32_t cap = m * maxSpeedPercent / 100;
        // The two percentages act in turn: maxSpeedPercent lowers the ceiling and speedPercent
        // scales the outcome. With 20 ordered, a maximum of 30, maxSpeedPercent 50 and
        // speedPercent 80, the cap is 15 and the plant gives 15 * 80 / 100 = 12.
        const std::uint32_t s = std::min(d, cap) * speedPercent / 100;
        // Nuclear displaces whatever was chosen before it, while electric and torpedo engines
        // displace a choice that is not nuclear. This matters with plants that do equally well,
        // where list order would otherwise decide.
        const bool preferred = e->primaryKind == engine::kNuclear ||
                               (best && best->primaryKind != engine::kNuclear &&
                                (e->primaryKind == engine::kElectric || e->primaryKind == engine::kTorpedoEngine));
        bool take = false;
        if (s >= v) {
            take = !best || preferred;
        } else if (s > given) {
            take = true;
        } else if (s == 0 || s != given) {
            e->SelectSetting(0, x);
        } else {
            take = preferred;
        }
        if (!take) continue;
        // SelectSetting has already changed the earlier choice's setting, so that plant is put
        // back to 0 when another takes over.
        if (best) best->SelectSetting(0, x);
        propulsionId = e->GetId();
        given = s;
        best = e;
    }
    if (best) SelectFuelStorages(best);
    speed = static_cast<std::uint16_t>(given);
    // A result of 0 on a unit without a path leaves orderedSpeed at its previous value; with a
    // path, the 0 is stored.
    if (given != 0 || path.Count() != 0) orderedSpeed = static_cast<std::uint16_t>(given);
    SensorsChanged();
    if (refresh && !AnnexesLoading) UpdateDataBlock();
    return static_cast<std::uint16_t>(given);
}

std::int32_t Unit::GetFuelCapacity(std::uint32_t kind)
{
    std::int64_t total = 0;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next())
        if (s->fuelKind == kind) total += s->capacity;
    return static_cast<std::int32_t>(total);
}

std::int32_t Unit::GetFuelSpace(std::uint32_t kind)
{
    if (fuelStorages.Count() == 0) return 0;
    std::int64_t room = 0;
    bool fraction = false;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (s->fuelKind != kind) continue;
        room += static_cast<std::int64_t>(s->capacity) - s->amount;
        fraction = fraction || s->fraction != 0;
    }
    // A part unit already in a storage means that the last whole unit no longer fits. With
    // capacity 100, amount 40 and a fraction, the room is 59, not 60. The deduction is made once,
    // however many storages hold a fraction.
    return static_cast<std::int32_t>(fraction ? room - 1 : room);
}

std::int32_t Unit::GetSpareFuel(std::uint32_t kind)
{
    // Capacity less space is the fuel held. The fuel to return and the reserve are deducted for
    // the primary fuel alone. With 1000 capacity, 400 space, 100 committed, 200 to return and 50
    // reserve, the primary fuel has 250 to spare, any other kind 500. The result may be negative,
    // which is why the sum is done in signed 64 bits.
    std::int64_t spare = static_cast<std::int64_t>(GetFuelCapacity(kind)) - GetFuelSpace(kind) - fuelCommitted;
    if (const FuelStorage* s = FuelStorageAt(primaryFuelIndex); s && s->fuelKind == kind)
        spare -= static_cast<std::int64_t>(fuelToReturn) + fuelReserve;
    return static_cast<std::int32_t>(spare);
}

std::int32_t Unit::TakeFuel(std::int32_t a, std::uint32_t kind, bool thousandths)
{
    // Drains the storages of this kind in list order and returns what was really taken, which may
    // be less than asked. From storages of 30 and 50, a request for 60 takes 30 and 30, and a
    // request for 100 returns 80. With thousandths set, both the request and the result are in
    // thousandths.
    std::int32_t taken = 0;
    for (FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (s->fuelKind != kind) continue;
        const std::int32_t want = a - taken;
        if (want <= 0) break;
        std::int32_t t = 0;
        if (thousandths) {
            const std::uint32_t held = s->TotalThousandths();
            // The comparison is unsigned because a large storage's total in thousandths may exceed
            // the signed range; it is converted to signed once known to be below the request.
            t = held >= static_cast<std::uint32_t>(want) ? want : static_cast<std::int32_t>(held);
            s->ConsumeThousandths(static_cast<std::uint32_t>(t));
        } else {
            t = std::min<std::int64_t>(want, s->amount);
            s->amount.Subtract(static_cast<std::uint32_t>(t));
        }
        taken += t;
    }
    return taken;
}

std::int32_t Unit::AddFuel(std::int32_t a, std::uint32_t kind)
{
    // Fills storages in list order and returns the part that fitted: 25 added to storages with
    // room for 20 and 10 puts in 20 and then 5. The amount must not be negative, since it is
    // converted to unsigned on its way into the storage.
    std::int32_t added = 0;
    for (FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (s->fuelKind != kind) continue;
        std::int64_t room = static_cast<std::int64_t>(s->capacity) - s->amount;
        if (s->fraction != 0 && room > 1) --room;
        const auto t = static_cast<std::int32_t>(std::min<std::int64_t>(a - added, room));
        s->amount.Add(static_cast<std::uint32_t>(t));
        added += t;
    }
    return added;
}

bool Unit::CanReach(const LatLonPoint& target, std::uint16_t v, double, bool)
{
    // A zero speed would divide by zero below. The altitude and the flag are not used in this
    // version: the trip is judged at the unit's present altitude.
    if (v == 0) return false;
    std::int32_t range = NavMath::GreatCircleRange(target, location);
    // Ranges are in 1/4096 mile, so the limit is 60 miles (60 * 4096 = 245760); nearer targets are
    // measured with the flat formula.
    if (range < 0x3c000) {
        RangeBearing rb;
        range = NavMath::FlatRangeBearing(rb, location, target);
    }
    const std::uint16_t saved = speed;
    // Endurance depends on the plant and setting in use, so the trial speed is really set, then
    // the former speed is set again before returning. Both calls carry the full side effects of
    // SetSpeed.
    SetSpeed(v, altitude, true);
    const std::uint64_t n = static_cast<std::uint32_t>(range) / 4096 & 0xFFFF;
    const std::uint64_t t = (n << 23) / v;
    // An endurance of -1 is unlimited (nuclear): any trip passes, however long it takes.
    bool ok = GetEndurance() == -1;
    // The time t is in hours with 23 fraction bits, so this limit is 256 hours; longer trips fail
    // unless endurance is unlimited. For 100 miles at speed 20, t stands for 5 hours, and the
    // endurance must be at least 18000 + 30 seconds.
    if (!ok && t <= 0x7FFFFFFF) {
        // 64 bits: the product passes 32 bits on trips of a few minutes.
        const std::uint64_t seconds = ((t * 3600) >> 23) + 30;
        ok = static_cast<std::uint64_t>(static_cast<std::uint32_t>(GetEndurance())) >= seconds;
    }
    SetSpeed(saved, altitude, true);
    return ok;
}

bool Unit::CanReachWithFlags(const LatLonPoint& target, std::uint16_t v, double alt)
{
    return CanReach(target, v, alt, (flags & kFlagBingo) == 0);
}

void Unit::MoveTo(const LatLonPoint& p)
{
    // A unit not in the arena, or a point not legal for its domain, side and navigation flags,
    // ends the call silently; callers get no sign that the unit stayed put.
    if (!FindUnit(GetId())) return;
    if (!IsLegalPoint(GetNavigationDomain(), p, sideId, navigationFlags)) return;
    SetLocation(p);
    UpdateProjection();
    if (path.Count() != 0) SetUnitPath(PathPoint::CopyPath(path.First()), GetId());
}

std::int32_t Unit::GetFuelForRange(std::int32_t range, int setting, double x)
{
    const Propulsion* p = CurrentPropulsion();
    if (!p) return -1;
    const std::int64_t q = p->FuelPerMile(static_cast<std::uint32_t>(setting), x);
    if (q < 0) return -1;  // no band for that setting: no figure
    // The range is in 1/4096 mile: at 5 per mile, 40960 is 10 miles and needs 50. The product is
    // formed in 64 bits and limited to the largest signed 32-bit value, so a huge demand cannot
    // turn negative and pass for the -1 that means no figure.
    const std::int64_t fuel = q * range / 4096;
    return static_cast<std::int32_t>(std::min<std::int64_t>(fuel, 2147483647));
}

std::uint16_t Unit::GetMaxSpeedAtAltitude(int s, double x, bool applyPercents)
{
    if (s < 0) return 0;
    std::uint32_t r = 0;
    for (const Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) {
        const int b = p->FindBand(s, x);
        if (b >= 0) r = std::max<std::uint32_t>(r, p->Band(s, b).bandSpeed);
    }
    // The smaller percentage is applied here, not both in turn as in SetSpeed: 30 with percentages
    // 80 and 50 gives 15.
    if (applyPercents) r = r * std::min(speedPercent.Get(), maxSpeedPercent.Get()) / 100;
    return static_cast<std::uint16_t>(r);
}

void Unit::ReduceSpeedPercent(std::int32_t delta)
{
    // A negative delta gives speed back, and the clamp keeps the percentage within 0 to 100.
    // Setting the speed again makes the new percentage take effect at once.
    speedPercent = static_cast<std::uint8_t>(std::clamp<std::int32_t>(speedPercent - delta, 0, 100));
    SetSpeed(speed, altitude, true);
}

void Unit::ReduceMaxSpeedPercent(std::int32_t delta)
{
    maxSpeedPercent = static_cast<std::uint8_t>(std::clamp<std::int32_t>(maxSpeedPercent - delta, 0, 100));
    SetSpeed(speed, altitude, true);
}

void Unit::CapSpeedPercent(std::uint32_t p)
{
    // Here p is the share lost, so the percentage is held to 100 - p and is never raised: at 80, a
    // p of 30 gives 70, and a p of 10 changes nothing. Above 100 the unsigned subtraction would
    // wrap, hence the early return.
    if (p > 100) return;
    speedPercent = static_cast<std::uint8_t>(std::min<std::uint32_t>(speedPercent, 100 - p));
    SetSpeed(speed, altitude, true);
}

void Unit::CapMaxSpeedPercent(std::uint32_t p)
{
    if (p > 100) return;
    maxSpeedPercent = static_cast<std::uint8_t>(std::min<std::uint32_t>(maxSpeedPercent, 100 - p));
    SetSpeed(speed, altitude, true);
}

std::uint16_t Unit::GetMaxCommRange(bool includeFlagged)
{
    std::uint16_t best = 0;
    for (const Comm* c = comms.First(); c; c = IDListOf<Comm>::Next(c)) {
        if (c->commType == 40 || (!includeFlagged && (c->flags & 0x1))) continue;
        best = std::max(best, c->range.Get());
    }
    return best;
}

// ---- life cycle ----

std::uint16_t Unit::HorizonFor(double h)
{
    if (!(h > 0)) return 0;  // also NaN
    // The factor 3.28 turns metres into feet, and the result is in nautical miles, truncated: a
    // height of 20 gives 1.3 * sqrt(65.6), about 10.5, stored as 10. A submarine reports its
    // altitude plus 20 as sensor height, so at 20 metres depth or deeper its horizon is 0.
    const double nm = 1.3 * std::sqrt(3.28 * h);
    return nm >= 65535.0 ? 65535 : static_cast<std::uint16_t>(nm);  // a height read from a record can be anything
}

void Unit::SensorsChanged()
{
    horizonRange = HorizonFor(GetSensorHeight());
    Platform::SensorsChanged();
}

void Unit::ClearPath()
{
    path.RemoveAll();
    PathsChanged() = true;
}

void Unit::SetSide(std::uint16_t side, bool, bool)
{
    Side* newSide = FindSide(side);
    // An unknown side, or the one the unit already has, changes nothing. Otherwise its attacks and
    // network membership are given up first, while sideId still names the old side.
    if (side == sideId || !newSide) return;
    pendingAttacks.RemoveAll();
    LeaveNetwork();
    if (networkId != 0) JoinNetwork(nullptr, 0);  // never left in the former side's network
    // This has to precede the assignment to sideId, which is the only link to the old side's
    // operations.
    if (Side* old = FindSide(sideId)) old->operations.MoveUnitFromCurrent(GetId(), OperationsManager::kNoMission, false);
    sideId = side;
    UpdateDataBlock();
    const std::uint16_t mission = newSide->operations.MissionOf(GetId());
    if (mission != 0 && mission != OperationsManager::kNoMission)
        newSide->operations.MoveUnitFromCurrent(GetId(), OperationsManager::kNoMission, false);
    newSide->operations.AssignUnit(GetId(), OperationsManager::kNoMission);
}

void Unit::MarkRemoved()
{
    // Strips the unit to an empty shell that stays in the arena until it is deleted. The path is
    // cleared and the plants are gone before SetSpeed(0), so that call finds nothing to run and
    // ends with speed 0 and no plant.
    flags.ClearBits(~(kFlagMutual | kFlagSenses));
    flags.SetBits(kFlagRemoved);
    propulsion.RemoveAll();
    propulsionId = 0;
    sensors.RemoveAll();
    jammerOn = 0;
    SetDisplayFlags(kDisplayJammer, false);
    mounts.RemoveAll();
    magazines.RemoveAll();
    pendingAttacks.RemoveAll();
    LeaveNetwork();
    comms.RemoveAll();
    Side* side = FindSide(sideId);
    if (side) {
        const std::uint16_t mission = side->operations.MissionOf(GetId());
        if (mission != 0 && mission != OperationsManager::kNoMission)
            side->operations.MoveUnitFromCurrent(GetId(), OperationsManager::kNoMission, false);
    }
    fuelStorages.RemoveAll();
    ClearPath();
    SetSpeed(0, altitude, true);
    SensorsChanged();
    UpdateDataBlock();
    SetAllWeaponDisplayRings();
    RemoveUnitEvents(0, GetId());
    if (Arena* world = CurrentWorld()) {
        // Jamming records in other units are keyed by this unit's id and would otherwise outlive
        // it.
        for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            if (ECMRec* e = u->ecmList.Find(GetId())) u->ecmList.Erase(e);
        }
    }
    if (side && side->operations.CurrentUnit() == GetId()) side->operations.SetCurrentUnit(0);
}

void Unit::ScheduleDeletion(std::uint32_t delay)
{
    // The aircraft aboard go down with their host.
    if (FindSide(sideId)) {
        if (PlaneRecList* aircraft = AircraftListOf(*this)) {
            for (PlaneRec* p = aircraft->First(); p; p = PlaneRecList::Next(p))
                CheckVictoryConditions2(p->classId, sideId, 'P', p->count);
        }
    }
    // MarkRemoved removes the unit's events, so the deletion event must be scheduled after it.
    MarkRemoved();
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    // For type letter 'S' the delay counts sixtyfold: 5 means 300 after the present game time,
    // where another type gets 5.
    ScheduleEvent(new DeleteUnitEvent(GetId(), now + (m_typeLetter == 'S' ? delay * 60 : delay)));
}

namespace {
// `n` zero-padded decimal digits and a terminator: what "%0nu" writes for a value below 10^n, without
// the formatter's cost (every speed change reformats the block).
void PutDigits(char* out, unsigned value, int n)
{
    // Digits are written from the right, and higher ones that do not fit are dropped: with n = 3,
    // 7 becomes 007 and 1234 becomes 234. The buffer needs n + 1 characters for the terminator.
    for (int i = n - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out[n] = '\0';
}
}  // namespace

void Unit::UpdateDataBlock()
{
    const unsigned track = tadilInfo.GetOwnTrackID().Get();
    char label[5];
    if (track != 0) {
        // Left-justified in five cells, cut at five.
        const std::string text = tadilInfo.OwnTrackIDText();
        const std::size_t length = ::strnlen(text.c_str(), 5);
        for (std::size_t i = 0; i < 5; ++i) label[i] = i < length ? text[i] : ' ';
    } else {
        // Without a track the label is the first letter of the type code, the last three digits of
        // the id and a blank: unit 1042 with a code starting with F shows F042. Like the track
        // text, it fills exactly five cells.
        label[0] = typeCode.empty() ? ' ' : typeCode[0];
        char number[4];
        PutDigits(number, static_cast<unsigned>(GetId() % 1000), 3);
        std::memcpy(label + 1, number, 3);
        label[4] = ' ';
    }
    std::memcpy(dataBlockLabel, label, 5);
    dataBlockLabel[5] = '\0';
    // The course is held in 1/245760 degree, so 22118400 is shown as 090. The remainder keeps the
    // value within the width of the field.
    PutDigits(dataBlockCourse, static_cast<unsigned>(GetCourse() / 245760) % 1000, 3);
    PutDigits(dataBlockSpeed, static_cast<unsigned>(speed.Get()) % 10000, 4);
}

std::uint8_t Unit::GetEmissionState(std::uint16_t kind)
{
    if (kind >= 18) return 0;
    int c = kind;
    // Several kinds share a schedule: 13 falls under schedule 1, for example, while 4 has none. An
    // intermittent schedule answers 2 whether or not a sensor is on; after that, an active sensor
    // of exactly the requested kind, not the shared one, gives 1.
    if (kind == 1 || kind == 10) c = 0;
    else if (kind == 5 || kind == 11 || kind == 13 || kind == 15 || kind == 17) c = 1;
    else if (kind == 7) c = 2;
    if (c < 4 && emissionSchedules[c].intermittent) return 2;
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->typeCode == kind && s->state == Sensor::kActive) return 1;
    return 0;
}

// ---- per-client change write ----

template <class Io>
void ClientUnitMembers(Io& io, Unit& u)
{
    // Words 0 and 1 carry nothing: a vessel's interference and self-noise levels travel in its own words.
    io.List(Unit::kEcm, u.ecmList);
    // This one list serves both the client writer and the client reader, so its order is the order
    // in the stream. Inserting or moving a line changes the format for both ends.
    io.Value(Unit::kJammer, u.jammerOn);
    io.Value(Unit::kNavigation, u.navigationFlags);
    io.List(Unit::kPending, u.pendingAttacks);
    io.List(Unit::kActual, u.actualAttacks);
    io.Value(Unit::kFuelCommitted, u.fuelCommitted);
    io.Value(Unit::kFuelReserve, u.fuelReserve);
    io.Value(Unit::kFuelToReturn, u.fuelToReturn);
    io.Value(Unit::kReserveRange, u.reserveRange);
    io.Part(
        Unit::kPlatformPart, [&](ByteWriter& w, std::uint32_t mask) { u.WriteClientPlatform(w, mask); },
        [&](ByteReader& r) { u.ReadClientPlatform(r); });
    io.Value(Unit::kFlags, u.flags);
    io.Value(Unit::kFlags2, u.flags2);
    for (std::uint32_t c = 0; c < 4; ++c) {
        // The third schedule's byte goes under the first one's word (the client reads it there).
        const std::uint32_t first = Unit::kSchedules + 5 * c;
        io.Value(c == 2 ? static_cast<std::uint32_t>(Unit::kSchedules) : first, u.emissionSchedules[c].intermittent);
        for (std::uint32_t v = 0; v < 4; ++v) io.Value(first + 1 + v, u.emissionSchedules[c].values[v]);
    }
    io.Part(
        Unit::kDamageModel,
        [&](ByteWriter& w, std::uint32_t) {
            if (!u.damageModel) return;
            ModelStreamOut out(w);
            u.damageModel->WriteDamage(&out);
        },
        [&](ByteReader& r) {
            if (!u.damageModel) return;
            ModelStreamIn in(r);
            u.damageModel->ReadDamage(&in);
        });
    io.Value(Unit::kSpeedPercent, u.speedPercent);
    io.Value(Unit::kMaxSpeedPercent, u.maxSpeedPercent);
    io.Value(Unit::kSide, u.sideId);
    // Clears the base unit's words alone; words numbered from kMembers upward are left for the
    // code that handles them.
    io.Clear(0, Unit::kMembers - 1);
}

void Unit::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // The third schedule's byte has its own word, but only the first schedule's word announces it.
    constexpr std::uint32_t kThirdScheduleByte = kSchedules + 10;
    if (m_tracker.IsMemberChanged(mask, kThirdScheduleByte)) ClientDeltaWriter::MarkForReceivers(m_tracker, mask, kSchedules);
    // A mark left in the platform part (a list attached while the unit's words were reset) goes out
    // with the next delta instead of staying behind an unmarked word 11.
    // (The update's pass over the units has marked it already.)
    if (!(m_tracker.Word(kPlatformPart) & mask) && changeTracker.IsChanged(mask))
        ClientDeltaWriter::MarkForReceivers(m_tracker, mask, kPlatformPart);
    // The extra marks above must be in place before Bitmap writes the announcement, since the
    // reader takes up members only as the bitmap announces them.
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientUnitMembers(io, *this);
}

void Unit::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientUnitMembers(io, *this);
}
