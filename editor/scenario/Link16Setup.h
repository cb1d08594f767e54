#pragma once
// The Link 16 setup dialog: the TADIL J identity (own track number, reporting and launched-craft
// blocks) of each unit of the current side and of the sides it regards as friendly.
#include <array>
#include <cstdint>
#include <string>

#include "tadilj/TADILJUnitInformation.h"
#include "uikit/UIString.h"
#include "uikit/UIWindow.h"

class Unit;
class UIW_VT_LIST;

/// A five-character track number field; a text its kind refuses goes back to the last accepted one.
class Link16TrackIDControl : public UIW_STRING {
public:
    Link16TrackIDControl(int left, int top, bool nineteenBit);
    int HandleEvent(UI_EVENT& event) override;
    /// 0 accepted, 1 rejected (the text restored).
    virtual int ValidateTrackID15();
    virtual int ValidateTrackID19();
    /// The check of the field's kind.
    int Validate() { return m_nineteenBit ? ValidateTrackID19() : ValidateTrackID15(); }
    const std::string& Accepted() const { return m_accepted; }
    /// Shows a value as accepted.
    void Show(const std::string& text);

private:
    bool m_nineteenBit;
    std::string m_accepted = "00000";
};

class Link16SettingsDlg : public UIW_WINDOW {
public:
    enum Button : int { kClose = 10000, kRevert = 10001, kSetUnit = 10002 };
    enum Field : int { kOwn, kReportingFirst, kReportingLast, kCraftFirst, kCraftLast, kFieldCount };
    Link16SettingsDlg();
    ~Link16SettingsDlg() override;

    void ShowUnit(std::uint16_t unitId);
    void Refresh();
    void ApplyToUnit();
    /// Runs a button as its press would (kClose, kRevert, kSetUnit), or a unit's entry.
    void Press(int button);
    void ChooseUnit(std::uint16_t unitId);

    Unit* ShownUnit() const { return m_unit; }
    Link16TrackIDControl* FieldAt(Field f) const { return m_fields[f]; }
    /// The eligible units' labels, in list order.
    std::vector<std::string> Labels() const;
    bool Closing() const { return m_closing; }
    static std::string FormatUnitLabel(Unit& unit);

private:
    static int OnButton(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int OnUnitButton(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

    Unit* m_unit = nullptr;
    std::uint16_t m_unitId = 0;
    TADIL_J::TADILJUnitInformation m_copy;
    UIW_VT_LIST* m_list = nullptr;
    std::array<Link16TrackIDControl*, kFieldCount> m_fields{};
    bool m_closing = false;
};

/// Command 1075: the dialog, made when there is none.
Link16SettingsDlg* OpenLink16SettingsDlg();
Link16SettingsDlg* ActiveLink16SettingsDlg();
