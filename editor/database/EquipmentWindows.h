#pragma once
// The equipment-carrying entry windows: ship, submarine, aircraft, facility and weapon. Each edits one
// record's figures and, one category at a time, its equipment lists (current against annex, arcs for
// sensors and mounts); with the signature extension loaded each signature row has a "Detailed" button
// that asks the outside signature editor for that kind. The hooks (EquipmentEntries.h) fill the items.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/database/DetailedSignature.h"
#include "editor/database/EntryWindow.h"

/// Where a window's "Detailed" buttons stand and what its requests say.
struct SignatureButtons {
    char letter = 0;
    std::size_t nameItem = 0;
    std::size_t modelItem = static_cast<std::size_t>(-1);  ///< none: the label is the name alone
    int column = 73, width = 10;
    struct Row {
        int row;
        std::uint32_t kind;
        const char* text;
    };
    std::vector<Row> rows;
    bool raisesEditor = true;       ///< all but the facility window
    bool toFrontAfterCode = false;  ///< ship, weapon and facility windows come to the front after each code
    bool dropsServerOnClose = false;  ///< the facility window lets the request server go with &Ok/&Cancel
};

/// The frame plus "Detailed" buttons and the signature editor's closing on &Ok and &Cancel.
class DBEquipmentWindow : public DBEntryWindow, public SignatureRequestSource {
public:
    int Act(UIW_BUTTON* button, int code) override;
    SignatureRequest SignatureRequestOf(std::uint32_t kind) const override;
    bool RaisesSignatureEditor() const override { return m_signature.raisesEditor; }
    /// The "Detailed" button of a kind; null without the signature extension.
    DetailedSignatureButton* DetailedButton(std::uint32_t kind) const;
    const std::vector<DetailedSignatureButton*>& DetailedButtons() const { return m_detailed; }

protected:
    DBEquipmentWindow(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, const SignatureButtons& signature, Hook reopen,
                      std::function<void()> discard);

private:
    SignatureButtons m_signature;
    std::vector<DetailedSignatureButton*> m_detailed;
};

/// An equipment window whose tables are `Derived::Table()` and `Derived::Signature()`.
template <class Derived>
class DBEquipmentTableWindow : public DBEquipmentWindow {
public:
    static Derived* Create(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard = nullptr)
    {
        if (!Accepts(spec, Derived::Table(), discard)) return nullptr;
        return new Derived(std::move(spec), std::move(reopen), std::move(discard));
    }

protected:
    DBEquipmentTableWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
        : DBEquipmentWindow(std::move(spec), Derived::Table(), Derived::Signature(), std::move(reopen), std::move(discard))
    {
    }
};

#define ORVANEL_EQUIPMENT_WINDOW(Name)                                                                \
    class Name : public DBEquipmentTableWindow<Name> {                                                \
    public:                                                                                           \
        static const EntryLayout& Table();                                                            \
        static const SignatureButtons& Signature();                                                   \
                                                                                                      \
    private:                                                                                          \
        friend class DBEquipmentTableWindow<Name>;                                                    \
        Name(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)            \
            : DBEquipmentTableWindow<Name>(std::move(spec), std::move(reopen), std::move(discard)) {} \
    }

/// "Ship Annex Entry", 58 items: ship type, type code, four armour classes, damage points, air
/// facilities (current, annex), the fifteen signatures, propulsion, sensors, mounts, comms, fuel,
/// magazines (current, annex each), length, displacement, crew, two flag words, sea state, fuel
/// transfer rate, troops, cargo, text and picture index, name, model number, four threats, missile
/// defence, version, arcs, previous id, next id.
ORVANEL_EQUIPMENT_WINDOW(DBShipWindow);

/// "Sub Annex Entry", 46 items: type code, maximum depth, passive and active sonar signatures, damage
/// points, visual, infra-red and radar signatures, propulsion, sensors, mounts, magazines, comms, fuel
/// (current, annex each), length, displacement, crew, text and picture index, flags, name, model
/// number, four threats, version, arcs, previous id, next id.
ORVANEL_EQUIPMENT_WINDOW(DBSubWindow);

/// "Plane Annex Entry", 42 items: type code, visual, infra-red and radar signatures, propulsion,
/// sensors, mounts, loadouts, comms, fuel (current, annex each), length, span, weight, crew, unloaded
/// and loaded DATA, flags, climb rate, text and picture index, name, model number, four threats,
/// version, arcs, previous id, next id.
ORVANEL_EQUIPMENT_WINDOW(DBPlaneWindow);

/// "Facility Annex Entry", 37 items: sensor and general armour, air facilities, sensors, mounts, comms,
/// magazines, fuel (current, annex each), visual, infra-red and radar signatures, flags, text index,
/// name, damage points, mast height, four threats, missile defence, version, arcs, previous id, next id.
ORVANEL_EQUIPMENT_WINDOW(DBFacilityWindow);

/// "Weapon Annex Entry", 65 items: legal targets (check), weapon type (one choice), payload warheads
/// (current, annex), the fifteen signatures, propulsion, sensors, comms, fuel (current, annex each),
/// length, span, weight, text index, terminal trajectory, cruise altitude, waypoints, surface hit
/// near and far, air-to-air near and far, launch speeds, launch ranges, launch altitudes, separation,
/// name, model number, four threats, directors (current, annex), flags (check), climb rate, animation
/// index, the second weapon (no field), the spare byte (no field), target altitudes and speed,
/// version, arcs, previous id, next id.
ORVANEL_EQUIPMENT_WINDOW(DBWeapWindow);

#undef ORVANEL_EQUIPMENT_WINDOW
