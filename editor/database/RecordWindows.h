#pragma once
// The flat record windows on the entry-window frame: one record's numbers, names and code lists, no
// sub-record pairs. Each window is its table; the hooks (RecordEntries.h) fill the items.
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/database/EntryWindow.h"

class UIW_INTEGER;

/// A frame window whose table is `Derived::Table()`.
template <class Derived>
class DBTableWindow : public DBEntryWindow {
public:
    /// Null (the spec freed, `discard` run) when the spec does not match the table.
    static Derived* Create(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard = nullptr)
    {
        if (!Accepts(spec, Derived::Table(), discard)) return nullptr;
        return new Derived(std::move(spec), std::move(reopen), std::move(discard));
    }

protected:
    DBTableWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
        : DBEntryWindow(std::move(spec), Derived::Table(), std::move(reopen), std::move(discard))
    {
    }
};

#define ORVANEL_TABLE_WINDOW(Name)                                                          \
    class Name : public DBTableWindow<Name> {                                               \
    public:                                                                                 \
        static const EntryLayout& Table();                                                  \
                                                                                            \
    private:                                                                                \
        friend class DBTableWindow<Name>;                                                   \
        Name(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)  \
            : DBTableWindow<Name>(std::move(spec), std::move(reopen), std::move(discard)) {} \
    }

/// "Comm Annex Entry". Items: type (one choice), flags (check), range, text index, name, channels,
/// version, previous id, next id.
ORVANEL_TABLE_WINDOW(DBCommWindow);

/// "Sensor Annex Entry". Items: search bands, illumination bands (check), sensor type (one choice),
/// search and illumination signal, active detection and tracking, passive detection, maximum tracks,
/// text index, maximum and minimum altitude (reals), search type (check), maximum and minimum range,
/// range and angle accuracy, ECM type (check), name, version, previous id, next id.
ORVANEL_TABLE_WINDOW(DBSensorWindow);

/// "WeaponRec Annex Edit". Items: weapon (one choice), maximum capacity, capacity, rate of fire,
/// multiple, version, previous id, next id.
ORVANEL_TABLE_WINDOW(DBWeaponRecWindow);

/// "Propulsion Annex Entry". Items: primary and boost kind (one choice each), cruise, full and boost
/// fuel consumption per band (12 reals), per throttle setting and band maximum altitude, minimum
/// altitude and speed (48 reals), text index, name, version, previous id, next id.
ORVANEL_TABLE_WINDOW(DBPropulsionWindow);

/// Air facility (no title bar). Items: type, aircraft size (one choice each), capacity, data version,
/// previous id, next id.
ORVANEL_TABLE_WINDOW(DBAirFacilityWindow);

#undef ORVANEL_TABLE_WINDOW

/// "Mount Annex Edit" or "Magazine Annex Edit": one window for both lists. Items: armour (one
/// choice), current sensors, every sensor, current weapon records, every weapon record (the two pairs
/// shown at once, single clicks), rate of fire, capacity, text index, flags (check), name, version,
/// previous id, next id.
class DBMountWindow : public DBEntryWindow {
public:
    static constexpr int kSensors = 1001, kSensorAnnex = 1002, kWeaponRecs = 1003, kWeaponRecAnnex = 1004;
    static const EntryLayout& Table(bool magazine);
    static DBMountWindow* Create(std::unique_ptr<DialogSpec> spec, bool magazine, Hook reopen, std::function<void()> discard = nullptr);
    bool Magazine() const { return m_magazine; }

private:
    DBMountWindow(std::unique_ptr<DialogSpec> spec, bool magazine, Hook reopen, std::function<void()> discard);
    bool m_magazine;
};

/// Loadout (no title bar). Items: armour class (hidden), current sensors, every sensor, current weapon
/// records, every weapon record (both pairs shown at once, single clicks, in text order), rate of
/// fire, capacity, ready time, flags (check), name, target types (view only), air, surface, sub and
/// strike threat, version, previous id, next id.
class DBLoadoutWindow : public DBTableWindow<DBLoadoutWindow> {
public:
    static constexpr int kSensors = 1001, kSensorAnnex = 1002, kWeaponRecs = 1003, kWeaponRecAnnex = 1004;
    static const EntryLayout& Table();

private:
    friend class DBTableWindow<DBLoadoutWindow>;
    DBLoadoutWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
        : DBTableWindow<DBLoadoutWindow>(std::move(spec), std::move(reopen), std::move(discard))
    {
    }
};

/// "Warhead Annex Edit". Items: kinds (shown over three lists: type, modifier, gun class), every
/// sensor and every weapon (the payload lists), capacity, number, damage and kill radius (reals),
/// text index, name, version, previous id, next id. The selected kinds decide the payload list on
/// show (the last selected in kind order: "Sensor" the sensors, "Weapon" the weapons, any other the
/// "NONE" list, none no list); with a sensor or weapon payload the Capacity field holds the payload's
/// id, set by a click in its list.
class DBWarheadWindow : public DBTableWindow<DBWarheadWindow> {
public:
    static constexpr int kKindEntry = 1001, kSensorEntry = 1002, kWeaponEntry = 1003;
    enum class Payload { None, Sensor, Weapon, Other };
    static const EntryLayout& Table();
    ~DBWarheadWindow() override;
    int Act(UIW_BUTTON* button, int code) override;

    UIW_VT_LIST* KindList(int which) const { return m_kindLists[which]; }  ///< 0 type, 1 modifier, 2 gun class
    UIW_VT_LIST* PayloadList() const;  ///< the list on show, null with none
    Payload ShownPayload() const { return m_payload; }

private:
    friend class DBTableWindow<DBWarheadWindow>;
    DBWarheadWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard);
    Payload PayloadOfKinds() const;
    void ShowPayload(Payload payload);

    UIW_VT_LIST* m_kindLists[3] = {};
    std::vector<EntryButton*> m_kinds;  ///< in kind order
    UIW_VT_LIST* m_payloads[3] = {};    ///< sensors, weapons, "NONE"
    Payload m_payload = Payload::None;
};

/// Degrees, minutes and seconds of a position in 1/4096 arc-minute: the parts of the magnitude, each
/// carrying the sign (seconds in steps of 1/64 minute, shown as 15/16 of the step count).
struct Dms {
    int degrees = 0, minutes = 0, seconds = 0;
    bool operator==(const Dms&) const = default;
};
Dms DmsOf(std::int32_t value);
/// The position of the parts: negative when any part is; saturates at the 32-bit limits.
std::int32_t PositionOf(const Dms& dms);
/// The invalid position marker of a new installation.
constexpr std::int32_t kNoPosition = 0x7FFFFFFF;

/// An installation's facility entry: the facility id and its offset from the installation's position.
class FacilityEntry : public EntryButton {
public:
    FacilityEntry(UI_CALLBACK callback, const std::string& text, std::uint16_t id, std::int32_t latitude, std::int32_t longitude);
    std::int32_t latitude, longitude;
};

/// Installation (no title bar). Items: facilities (the window's own list, each with its offset),
/// every facility, latitude and longitude in degrees, minutes and seconds, name, version, previous id,
/// next id. A click on a facility shows its offset in six fields whose edits move it; a double click
/// removes it; a click on an annex facility adds it at offset 0.
class DBInstallationWindow : public DBTableWindow<DBInstallationWindow> {
public:
    static constexpr int kFacility = 1001, kAnnexFacility = 1002;
    static const EntryLayout& Table();
    ~DBInstallationWindow() override;
    int Act(UIW_BUTTON* button, int code) override;
    int HandleEvent(UI_EVENT& event) override;

    UIW_VT_LIST* Facilities() const { return m_facilities; }
    UIW_VT_LIST* Annex() const { return m_annex; }
    FacilityEntry* Selected() const { return m_chosen; }
    /// The six offset fields: latitude degrees, minutes, seconds, longitude degrees, minutes, seconds.
    UIW_INTEGER* OffsetField(int k) const { return m_offset[k]; }
    /// The offset fields' user function: moves the selected facility to what they show.
    static int PositionFunction(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

private:
    friend class DBTableWindow<DBInstallationWindow>;
    DBInstallationWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard);
    void ShowOffset();
    void TakeOffset();
    void BlankUnsetPositions();

    UIW_VT_LIST* m_facilities = nullptr;
    UIW_VT_LIST* m_annex = nullptr;
    UIW_INTEGER* m_offset[6] = {};
    FacilityEntry* m_chosen = nullptr;
    FacilityEntry* m_removed = nullptr;
};
