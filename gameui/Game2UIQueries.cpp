/*
 * Answers what the player may see, where it stands and which symbol it gets, then draws that
 * picture. Own units are taken at their true position, everything else through the current
 * network's contacts, and Show All or the editor rules widen what counts as own. For a symbol, a
 * type code is taken from the unit's flags or its class, a posture picks the column, and the table
 * gives an icon of 0 to 76, with 255 for none. The drawing pass runs units first, then reference
 * points, then contacts, and reads the world, map, network and window current at the call.
 */
#include "gameui/Game2UIQueries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "Arena/Entities/UnitDisplayRanges.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Components/Weapon.h"
#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Map/MapDraw.h"
#include "Map/Map_Window.h"
#include "common/GameErrors.h"
#include "gameui/Game2UISearches.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SonarData.h"
#include "uikit/GlobalUILock.h"

// Show All answers yes even for id 0 or an id no unit bears, so a caller that needs a real unit
// must test for that itself. Under the editor rules a unit of another side is not refused at once:
// it still passes if it is a member of the current network.
bool IsInPlayerNetwork(std::uint16_t id)
{
    if (ShowAllView()) return true;
    // The editors: any network of the side they act for, as their unit layer shows it.
    if (SideManager::EditorRules()) {
        const Unit* u = id ? FindUnit(id) : nullptr;
        Arena* world = CurrentWorld();
        if (u && world && u->sideId == world->Sides().CurrentSide()) return true;
    }
    Network* net = GetCurrentNetwork();
    return net && id && net->IsMember(id);
}

// Id 0 is refused outright, so a manager whose current unit is 0 does not match it.
bool IsOperationsManagerUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    Side* side = u ? FindSide(u->sideId) : nullptr;
    return side && unitId && side->operations.CurrentUnit() == unitId;
}

// A member that also has a contact under its own id is shown at the contact's position, unless
// Show All is on. The point is written before its validity is tested, so after a false answer the
// caller must not use it.
bool GetDisplayPosition(std::uint16_t id, LatLonPoint& out)
{
    if (!id) return false;
    Network* net = GetCurrentNetwork();
    Contact* contact = net ? net->FindContact(id) : nullptr;
    // One of the player's (any of the edited side's in the editors) where no contact of it stands in.
    if (Unit* u = FindUnit(id); u && IsInPlayerNetwork(id) && (ShowAllView() || !contact)) {
        out = u->location;
        return out.IsValid();
    }
    if (!net && !ShowAllView()) return false;
    if (!contact) return false;
    out = contact->location;
    return out.IsValid();
}

namespace {
// One type group and its four icons, indexed by posture 0 to 3. Column 1 is also the one a forced
// hostile takes.
struct SymbolRow {
    std::uint16_t group;
    std::uint8_t column[4];
};
// Groups are matched exactly after masking with 0xFE00: 0x2105 finds the row 0x2000, while 0x2200
// finds none and ends as 255.
constexpr SymbolRow kSymbols[] = {
    {0x0200, {62, 11, 31, 62}}, {0x0400, {61, 10, 30, 61}}, {0x0800, {49, 18, 38, 69}}, {0x0A00, {44, 13, 33, 64}},
    {0x0C00, {45, 14, 34, 65}}, {0x0E00, {50, 19, 39, 70}}, {0x1000, {41, 0, 21, 52}},  {0x1200, {47, 16, 36, 67}},
    {0x1600, {51, 20, 40, 71}}, {0x2000, {41, 3, 24, 55}},  {0x3000, {42, 1, 22, 53}},  {0x4000, {6, 6, 27, 6}},
    {0x5000, {43, 2, 23, 54}},  {0x6000, {43, 4, 25, 56}},  {0x7000, {5, 5, 26, 5}},    {0x8000, {50, 9, 29, 60}},
    {0x9000, {7, 7, 76, 7}},    {0xA000, {72, 72, 72, 72}}, {0xB000, {49, 8, 28, 59}},  {0xC000, {46, 15, 35, 66}},
};
// Holds the global UI lock while the message is posted and lets it go on return.
void Report(const char* text)
{
    ThreadSafe guard(GlobalUILock());
    PostGameMessage(text);
}
}  // namespace

// Code 0x5000 under posture 1 gives icon 2. A code below 0x0200 has no group, and it is reported
// just as an unlisted group is; both give 255, which the drawing code skips because it is above
// 76.
std::uint8_t game2ui::IconForPosture(std::uint16_t typeCode, std::uint8_t posture)
{
    const std::uint16_t group = typeCode & 0xFE00;
    if (group == 0) {
        Report("game2ui::GetIconIndex: UnknownType");
        return 255;
    }
    for (const SymbolRow& row : kSymbols) {
        if (row.group != group) continue;
        // Must come before the column is read, since a row has only four entries. Four groups
        // still have an icon for an out-of-range posture; the others give 255.
        if (posture > 3) {
            switch (group) {
                case 0x7000: return 5;
                case 0x9000: return 7;
                case 0xA000: return 72;
                case 0xC000: return 46;
                default: return 255;
            }
        }
        // Bit 0x100 lies below the group mask, so it is tested on the full code: 0x9100 under
        // posture 2 gives 75, where 0x9000 gives 76.
        if (group == 0x9000 && posture == 2 && (typeCode & 0x100)) return 75;
        return row.column[posture];
    }
    Report("game2ui::GetIconIndex: unknown OG type");
    return 255;
}

// A forced hostile wins over the posture lookup. With neither asked for, or with no current side,
// column 0 is used. A posture above 3 is reported here but still passed on, because some groups
// have an icon for it.
std::uint8_t game2ui::GetIconIndex(std::uint16_t sideId, std::uint16_t typeCode, bool usePosture, bool forceHostile)
{
    std::uint8_t posture = 0;
    if (forceHostile) {
        posture = 1;
    } else if (usePosture) {
        if (Side* current = GetCurrentSide()) posture = current->GetPosture(sideId);
        if (posture > 3) Report("game2ui::GetIconIndex: Unknown Posture");
    }
    return IconForPosture(typeCode, posture);
}

// Any letter not listed, S among them, counts as 0x1000, so the result is never 0 and always has a
// row in the symbol table.
std::uint16_t game2ui::TypeCodeForLetter(char letter)
{
    // The type groups new units of each letter start with.
    switch (letter) {
        case 'U': return 0x3000;
        case 'A': return 0x0400;
        case 'P': return 0x5000;
        case 'G': return 0x0200;
        case 'W': return 0x7000;
        case 'L': return 0x9000;
        case 'F': return 0x8000;
        case 'B': return 0x8000;
        default: return 0x1000;
    }
}

// Class id 0 skips the database. A class that is not found, or a weapon kind not listed, leaves
// the switch for the letter's code, so an unknown W class ends as 0x7000. Letters other than S, P
// and W go there directly.
std::uint16_t game2ui::TypeCodeOfClass(char letter, std::uint16_t classId)
{
    switch (letter) {
        case 'S':
            if (const AnnexShip* c = classId ? FindAnnexShip(classId) : nullptr) return c->shipType == 3 ? 0x2000 : 0x1000;
            break;
        case 'P':
            if (const AnnexPlane* c = classId ? FindAnnexPlane(classId) : nullptr) return (c->planeFlags & 0x3800) ? 0x6000 : 0x5000;
            break;
        case 'W':
            if (const AnnexWeapon* c = classId ? FindAnnexWeapon(classId) : nullptr) {
                using namespace weapon;
                switch (c->weaponType) {
                    case kMissile: return kSymbolMissile;
                    case kTorpedo: return kSymbolTorpedo;
                    case kSonobuoy: return kSymbolSonobuoy;
                    case kMine: return kSymbolMine;
                    // A decoy has no symbol of its own: it is drawn as a torpedo if submarines are
                    // among its legal targets, otherwise as a missile.
                    case kDecoy: return (c->legalTargets & kTargetSub) ? kSymbolTorpedo : kSymbolMissile;
                    default: break;
                }
            }
            break;
        default: break;
    }
    return TypeCodeForLetter(letter);
}

std::uint16_t game2ui::UnitTypeCode(const Unit& unit)
{
    // Units brought into play carry their symbol bits; ships, submarines and aircraft of a scenario
    // file may not, and take their class's.
    const std::uint16_t carried = unit.displayFlags & 0xFE00;
    // The test uses 0xFE00 but the result keeps 0xFF00, so that bit 0x100 reaches IconForPosture:
    // flags 0x9105 become 0x9100. A unit carrying only bit 0x100 has no group and takes its
    // class's code.
    if (carried) return static_cast<std::uint16_t>(unit.displayFlags.Get() & 0xFF00);
    return TypeCodeOfClass(unit.TypeLetter(), unit.databaseId);
}

std::uint16_t game2ui::ContactTypeCode(const Contact& contact)
{
    const char letter = static_cast<char>(contact.typeLetter.Get());
    return TypeCodeOfClass(letter, contact.classId);
}

namespace {
constexpr std::uint32_t kTargetLines = 0x10000;
constexpr std::int32_t kTargetLine = 25, kTargetLineLinked = 47;
// Ring styles: the weapon rings in the colours of their target kinds, the sensor rings in those of the
// emitters, the fuel range in the waypoint colour.
constexpr std::int32_t kSurfaceRadarRing = 39, kAirRadarRing = 40, kActiveSonarRing = 41, kPassiveSonarRing = 42,
                       kAirWeaponRing = 27, kSurfaceWeaponRing = 28, kSubWeaponRing = 29, kRangeRing = 21;
// Edges count as inside. Corner 1 must hold the smaller x and the larger y, and corner 2 the
// opposite; with the corners swapped nothing is in view.
bool InView(const XYRect& w, const XYPoint& p)
{
    return p.x >= w.corner1.x && p.x <= w.corner2.x && p.y <= w.corner1.y && p.y >= w.corner2.y;
}

// Half the earth's circumference: a ring any wider folds back over itself (a ship's fuel range).
constexpr std::int64_t kWidestRing = std::int64_t{10800} * 4096;

// Ranges are in 1/4096 nautical mile. Zero means no ring, and the upper limit of 44,236,800 also
// makes the narrowing to 32 bits lossless.
void Ring(Map_Window& window, const XYPoint& centre, std::int64_t range, std::int32_t style)
{
    if (range > 0 && range < kWidestRing) MapDraw::DrawRangeRing(window, 0, 0, static_cast<std::int32_t>(range), style, false, centre);
}

// The unit keeps four weapon rings (surface, submarine, aircraft, missile targets); the map shows the
// first three, each in the colour of its target kind.
void DrawUnitRings(Map_Window& window, const Arena& arena, Unit& u, const XYPoint& xy, std::uint32_t rings)
{
    // Turns whole nautical miles into map units. The product is taken in 64 bits because 524,288
    // miles would already overflow a signed 32-bit value; Ring then drops what is too wide.
    auto nm = [&](std::uint32_t v, std::int32_t style) { Ring(window, xy, std::int64_t{v} * 4096, style); };
    if (rings & ringflags::kSensor2) nm(u.airDetectionRange, kAirRadarRing);
    if (rings & ringflags::kSensor1) nm(u.surfaceDetectionRange, kSurfaceRadarRing);
    if (rings & ringflags::kSonar) {
        nm(u.subsurfaceDetectionRange, kActiveSonarRing);
        nm(u.passiveSonarRange, kPassiveSonarRing);
        const std::uint16_t zones = GetMaxSonarRingCount(u);
        const std::uint32_t spacing = arena.Sonar() ? arena.Sonar()->ZoneSpacing() : 0;
        // The spacing is in thousands of yards; 0.494476 yards to 1/4096 nautical mile.
        const auto step = static_cast<std::int64_t>(spacing * 1000 / 0.494476);
        // Rings stand at whole multiples of the step, here 60670, 121340 and so on. A step of 0,
        // as when there is no sonar data, draws none, and the width limit ends the loop early
        // however many zones are asked for.
        for (std::int64_t k = 1; step > 0 && k <= zones && k * step < kWidestRing; ++k) Ring(window, xy, k * step, kPassiveSonarRing);
    }
    if (rings & ringflags::kWeapon1) nm(u.surfaceRing, kSurfaceWeaponRing);
    if (rings & ringflags::kWeapon3) nm(u.aircraftRing, kAirWeaponRing);
    if (rings & ringflags::kWeapon2) nm(u.submarineRing, kSubWeaponRing);
    if (rings & ringflags::kRangeOperation) nm(GetRangeRingRange(u), kRangeRing);
}
}  // namespace

// Contacts come last, and only with a network, without Show All and with no closed group filter.
// Reference points depend on none of these, only on the player having a current side.
void DrawUnitsOnMap(std::uint32_t ringFlags, std::uint16_t highlighted, std::uint32_t filter, bool withLabels,
                    std::uint16_t groupId, const XYRect& world)
{
    if (ScenarioLoading() || MapUnitsHidden()) return;
    Map_Window* window = Map_Window::BeingDrawn();
    Arena* arena = CurrentWorld();
    const Map* map = CurrentMap();
    if (!window || !arena || !map || !map->Projection()) return;
    Network* net = GetCurrentNetwork();
    const bool showAll = ShowAllView();
    // The editors show every unit of the side they act for, in whichever network it stands (a unit
    // just placed has a network of its own).
    const std::uint16_t editedSide = SideManager::EditorRules() ? arena->Sides().CurrentSide() : 0;
    // With a group given and neither 0x1000 nor 0x2000 set, only units whose group id matches are
    // drawn, and contacts not at all. Otherwise the choice is left to IsSelectableUnit.
    const bool groupFilterOpen = groupId == 0 || (filter & 0x3000);
    // The highlighted unit first: its datablock prints, and those of the units beside it give way.
    Unit* const first = highlighted ? arena->Units().Find(highlighted) : nullptr;
    // Visits the highlighted unit once, then the rest in list order: for A, B, C with B
    // highlighted the walk is B, A, C. The test of first guards the end of the list, where without
    // a highlighted unit both pointers would be null and Next would be called on null.
    const auto after = [&](Unit* u) {
        Unit* n = u == first ? arena->Units().First() : IDListOf<Unit>::Next(u);
        return first && n == first ? IDListOf<Unit>::Next(n) : n;
    };
    for (Unit* u = first ? first : arena->Units().First(); u; u = after(u)) {
        if (!groupFilterOpen && u->groupId != groupId) continue;
        if (u->flags & Unit::kFlagRemoved) continue;
        // The same test decides what a map search can find, so with equal filters drawing and
        // picking agree. It also keeps letter L units out of this layer.
        if (!Game2UI2::IsSelectableUnit(u, groupId, filter)) continue;
        const std::uint16_t id = u->GetId();
        if (!showAll && !(net && net->IsMember(id)) && !(editedSide != 0 && u->sideId == editedSide)) continue;
        XYPoint xy;
        map->ToMapXY(u->location, xy);
        const std::uint8_t icon = game2ui::GetIconIndex(u->sideId, game2ui::UnitTypeCode(*u), true, false);
        // A unit outside the view, or one without a symbol, loses only its icon. Its rings, target
        // line and path are still drawn below, since they can reach into the view.
        if (InView(world, xy) && icon <= 76) {
            // The record only points at this array, so it must live until DrawIcon has returned.
            const std::array<std::string, 4> label{u->dataBlockLabel, u->dataBlockCourse, u->dataBlockSpeed, ""};
            MapIconRecord rec;
            rec.icon = icon;
            rec.unitId = id;
            rec.speed = u->orderedSpeed;
            rec.position = xy;
            rec.heading = static_cast<std::int32_t>(u->course.Get());
            const bool labelled = (filter & mapflags::kAllLabels) || ((filter & mapflags::kSelectedLabel) && id == highlighted);
            rec.label = labelled ? &label : nullptr;
            window->DrawIcon(rec);
        }
        DrawUnitRings(*window, *arena, *u, xy, ringFlags);
        if ((filter & kTargetLines) && u->targetId != 0) {
            const Unit* target = FindUnit(u->targetId);
            if (target && target->location.IsValid()) {
                XYPoint txy;
                map->ToMapXY(target->location, txy);
                window->MoveTo(xy);
                window->LineTo(txy, (u->flags & Unit::kFlagLinkTransmitting) ? kTargetLineLinked : kTargetLine);
            }
        }
        if ((filter & mapflags::kAllPaths) && u->path.First()) {
            // The pen starts at the unit, so the first leg runs from there to the first path
            // point.
            window->MoveTo(xy);
            for (PathPoint* p = u->path.First(); p; p = p->Next()) {
                XYPoint pxy;
                map->ToMapXY(p->location, pxy);
                window->LineTo(pxy, mapcolours::kPathLine);
            }
        }
    }
    // The player's reference points.
    if (Side* side = GetCurrentSide()) {
        const auto& picked = ObjectSelection();
        for (ReferencePoint* r = side->referencePoints.First(); r; r = IDListOf<ReferencePoint>::Next(r)) {
            XYPoint xy;
            map->ToMapXY(r->location, xy);
            if (!InView(world, xy)) continue;
            // The selection counts only while a main map window exists; without one every
            // reference point gets the plain icon 72.
            const bool selected = MainMapWindowExists() && std::find(picked.begin(), picked.end(), r->GetId()) != picked.end();
            const char* text = r->Label();
            // The label holds two fields, up to 5 characters at offset 0 and up to 6 at offset 6.
            // The bounded lengths stop a full field without a terminator from running on.
            std::array<std::string, 4> label{std::string(text, strnlen(text, 5)), std::string(text + 6, strnlen(text + 6, 6)), "", ""};
            MapIconRecord rec;
            rec.icon = selected ? 73 : 72;
            rec.unitId = r->GetId();
            rec.position = xy;
            rec.label = withLabels ? &label : nullptr;
            window->DrawIcon(rec);
        }
    }
    // Show All has already drawn the units at their true positions, so their contacts would appear
    // as a second set of icons.
    if (showAll || !net || !groupFilterOpen) return;
    for (Contact* c = net->Contacts().First(); c; c = IDListOf<Contact>::Next(c)) {
        XYPoint xy;
        map->ToMapXY(c->location, xy);
        if (!InView(world, xy)) {
            // A contact's area may reach into the view when its centre does not, so it is drawn
            // alone. For a contact in view the area travels with the icon record instead.
            if (Uncertain_Poly* area = c->Area()) area->Draw(world, area->Colour());
            continue;
        }
        if (!Game2UI2::IsSelectableContact(c, filter)) continue;
        const bool hostile = c->markedHostile != 0;
        // A contact whose side is 0 has no posture to look up and takes column 0 unless it is
        // marked hostile: for a ship, code 0x1000, that is icon 41 against icon 0.
        const std::uint8_t icon = game2ui::GetIconIndex(c->side, static_cast<std::uint16_t>(game2ui::ContactTypeCode(*c) & ~0x20), c->side != 0,
                                                        hostile);
        if (icon > 76) continue;
        auto block = c->GetDataBlock();
        // The block has four fields of 5 characters at offsets 0, 6, 12 and 18, so it must be at
        // least 23 characters long. Going through c_str cuts each field at its first null
        // character, which keeps padding out of the label.
        std::array<std::string, 4> label{std::string(block.get(), 5).c_str(), std::string(block.get() + 6, 5).c_str(),
                                         std::string(block.get() + 12, 5).c_str(), std::string(block.get() + 18, 5).c_str()};
        MapIconRecord rec;
        rec.icon = icon;
        rec.unitId = c->GetId();
        rec.position = xy;
        const std::uint16_t known = c->detectionFlags;
        rec.speed = (known & Contact::kSpeedKnown) ? std::uint16_t(c->speed) : 0;
        // A contact's course is in whole degrees and is scaled by 0x3C000 units per degree: 90
        // becomes 22,118,400. An unknown course is -1, as 0 would mean north; an unknown speed is
        // simply 0.
        rec.heading = (known & Contact::kCourseKnown) ? static_cast<std::int32_t>(c->course.Get()) * 0x3C000 : -1;
        rec.area = c->Area();
        const bool labelled = (filter & mapflags::kAllLabels) || rec.unitId == highlighted;
        rec.label = labelled ? &label : nullptr;
        window->DrawIcon(rec);
    }
}

// The map and its graticule are drawn first, so that the weather lies over them, and they appear
// even without a session or weather. The overlays need at least one of the bits 0xE0000, then each
// its own flag.
void Map_Window::DrawWeatherOverlay(const XYRect& world, std::uint32_t flags, std::uint8_t interval, const XYRect& whole)
{
    Session* session = CurrentSession();
    const Map* map = CurrentMap();
    if (!map) return;
    map->Draw(flags, world, whole);
    map->DrawGraticule(interval, world);
    if (!session || !session->weather.weather || !(flags & 0xE0000)) return;
    // The overlays work in latitude and longitude, so the visible part of the map plane is
    // converted once and shared by all three.
    Q7Rect box = map->Boundary();
    map->GetVisibleLatLonRect(world, box);
    const Weather& weather = *session->weather.weather;
    if (flags & mapflags::kWindLayer) weather.DrawWindOverlay(box);
    if (flags & mapflags::kCloudLayer) weather.DrawSecondOverlay(box);
    if (flags & mapflags::kWeatherLayer) weather.DrawThirdOverlay(box);
}
