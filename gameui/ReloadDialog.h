#pragma once
// "Reload Weapon Selection": weapons moved one by one or by a typed number between a unit's magazine and
// its mounts during replenishment. The spec holds two lists: the mounts (each member's data a
// ReloadMount, its sub-list the weapons loaded in it) and the magazine's weapons (each a ReloadWeapon).
// The game stops (or, with real time enforced, runs at 1) while the dialog is open.
#include <cstdint>
#include <memory>
#include <string>

#include "common/DialogSpec.h"
#include "gameui/NameEntry.h"
#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_VT_LIST;

struct ReloadWeapon {
    std::uint16_t weaponId = 0;
    std::int32_t perSlot = 1;  ///< weapons one load slot takes
    std::int32_t count = 0;
    std::int32_t maximum = 0;
};
struct ReloadMount {
    std::int32_t usedSlots = 0;
    std::int32_t totalSlots = 0;
};

/// List members carrying the records.
dialog_list_member ReloadWeaponMember(const std::string& name, const ReloadWeapon& weapon);
dialog_list_member ReloadMountMember(const std::string& name, const ReloadMount& mount);
ReloadWeapon* ReloadWeaponOf(dialog_list_member& member);
ReloadMount* ReloadMountOf(dialog_list_member& member);
/// Load slots a count of weapons takes (ceil(count / per slot); per slot below 1 counts as 1).
std::int32_t ReloadSlotsFor(std::int32_t count, std::int32_t perSlot);

/// The game's real-time flag (bit 0x100) and the rest of the game's settings word.
std::uint16_t GameSettingsWord();
void SetGameSettingsWord(std::uint16_t value);
inline constexpr std::uint16_t kRealTimeEnforced = 0x100;

class ReloadDialog : public UIW_WINDOW, public CountEntryOwner {
public:
    enum Value : int { kMagazine = 1, kMountWeapon = 2, kOk = 4, kCancel = 8, kMount = 16, kAdd = 32, kRemove = 64, kEnterNumber = 1024 };

    explicit ReloadDialog(std::unique_ptr<DialogSpec> spec, const std::string& title = "Reload Weapon Selection");
    ~ReloadDialog() override;
    int HandleEvent(UI_EVENT& event) override;

    /// What pressing an entry does (the list and the entry's place in it).
    void PressMount(int index);
    void PressMountWeapon(int index);
    void PressMagazine(int index);
    /// "&Add Weapon" and "&Remove Weapon": the selected entry pressed once more.
    void AddWeapon();
    void RemoveWeapon();
    /// "&Enter Number of Weapons": the number entry with the current count.
    void EnterNumber();
    /// A typed count for the selected mount weapon; false (nothing changes) outside the limits.
    bool SetMountWeaponCount(int count);
    /// The limits of a typed count, recomputed after every press.
    void UpdateCountLimits();
    /// The number entry starts at the selected mount weapon's count; the typed one goes through
    /// SetMountWeaponCount.
    int CountForEntry(int type) const override;
    void CountEntered(int type, int count) override;
    int LowerLimit() const { return m_lower; }
    int UpperLimit() const { return m_upper; }

    DialogSpec& Spec() const { return *m_spec; }
    UIW_VT_LIST* MountList() const { return m_mounts; }
    UIW_VT_LIST* MountWeaponList() const { return m_mountWeapons; }
    UIW_VT_LIST* MagazineList() const { return m_magazine; }
    /// The text an entry shows.
    std::string MountText(int index) const;
    std::string MountWeaponText(int index) const;
    std::string MagazineText(int index) const;
    /// Set by Ok: only then do the counts go back to the replenishment (Cancel, Esc and the program
    /// closing leave the mounts as they were).
    bool accepted = false;

private:
    static int EntryPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    DialogList& Mounts() const { return m_spec->lists[0]; }
    DialogList& Magazine() const { return m_spec->lists[1]; }
    DialogList* MountWeapons() const;
    ReloadWeapon* SelectedMountWeapon() const;
    ReloadWeapon* MatchingMagazine(std::uint16_t weaponId, bool preferSelected) const;
    void FillMounts();
    void FillMountWeapons();
    void FillMagazine();
    void Refill();
    void Fill(UIW_VT_LIST* list, int count, int value, int selected, std::string (ReloadDialog::*text)(int) const);
    std::string Cut(const std::string& name) const;

    std::unique_ptr<DialogSpec> m_spec;
    DialogSpec::Callback m_accept;
    UIW_VT_LIST* m_mounts = nullptr;
    UIW_VT_LIST* m_mountWeapons = nullptr;
    UIW_VT_LIST* m_magazine = nullptr;
    int m_mount = 0, m_mountWeapon = -1, m_magazineEntry = 0;
    int m_lower = 0, m_upper = 0;
    bool m_mountWeaponPressed = false;
    bool m_stoppedGame = false, m_suspended = false;
    int m_listWidth = 20;
};

/// Puts the dialog for the spec on the screen (modal); false without a window manager or with a spec
/// that does not hold the two lists (the spec is then freed).
bool OpenReloadDialog(std::unique_ptr<DialogSpec> spec);
/// The open reload dialog, or null.
ReloadDialog* ActiveReloadDialog();
