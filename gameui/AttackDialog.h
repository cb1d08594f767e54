#pragma once
// The player's two weapon dialogs, dialog-builder windows (Dialog_Window) laid out in character cells:
// the Attack Dialog, where the allocation of an attack order is shown and the player moves weapons
// between "available" and "allocated" before they launch, and the ARM Target Selection, where each
// anti-radiation record is given the emitter it homes on. Ok runs the spec's accept callback (the
// launch); Cancel and any other close only free the spec. While either is open the clock is held.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "gameui/DialogWindow.h"

class DataButton;
class UIW_VT_LIST;

/// Holds the clock while a dialog is open: real time when the game enforces it (realism bit 0x100),
/// otherwise stopped when it was running. End undoes what Begin did.
class CompressionHold {
public:
    void Begin();
    void End();

private:
    bool m_suspended = false;
    bool m_stopped = false;
};

class AttackDialogWindow : public Dialog_Window {
public:
    /// Action codes of the dialog's buttons.
    enum Action : int {
        kAttacker = 1,
        kTarget = 2,
        kAvailable = 4,
        kAllocated = 8,
        kAllocateAll = 16,
        kDeallocateAll = 32,
        kEnterNumber = 64,
        kOk = 4096,
        kCancel = 8192,
    };
    /// The spec's four lists in order: attackers (id), targets (id, 0 for a point), pools (VirtualMount
    /// data) and records (AttackRec data). The first attacker and target are selected.
    AttackDialogWindow(std::unique_ptr<DialogSpec> spec, const std::string& title);
    ~AttackDialogWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Selects the attacker and rebuilds the available box.
    void SelectAttacker(std::uint16_t id);
    /// Selects the target; the attacker becomes that of the first allocated record; both boxes rebuilt.
    void SelectTarget(std::uint16_t id);
    /// A click on an available or allocated item: the first selects it, one on the selected item moves
    /// one weapon (allocates it, or returns it to its pool).
    void ClickItem(DataButton* item);
    void AllocateOne();
    /// n weapons of the selected available item at once; nothing when n is not within 1..allocation number.
    void AllocateNumber(int n);
    void AllocateAll();
    void ReturnOne();
    void DeallocateAll();
    /// Opens the "Number of Weapons" entry prefilled with the allocation number.
    void EnterAllocationNumber();

    std::uint16_t AllocationNumber() const { return m_number; }
    std::uint16_t SelectedAttacker() const { return m_attacker; }
    std::uint16_t SelectedTarget() const { return m_target; }
    UIW_VT_LIST* AttackersBox() const { return m_attackers; }
    UIW_VT_LIST* TargetsBox() const { return m_targets; }
    UIW_VT_LIST* AvailableBox() const { return m_available; }
    UIW_VT_LIST* AllocatedBox() const { return m_allocated; }
    DataButton* SelectedAvailable() const { return m_selAvailable; }
    DataButton* SelectedAllocated() const { return m_selAllocated; }
    /// The button of an action code (16, 32, 64, 4096, 8192), or null.
    UIW_BUTTON* ActionButton(int code) const;
    /// The record an item stands for: a copy (available) or the real record (allocated).
    static AttackRec* RecordOf(DataButton* item);

private:
    VirtualMount* PoolOf(const AttackRec& a) const;
    /// The real record of the selected attacker and target for an available copy.
    AttackRec* RealRecord(const AttackRec& copy) const;
    DataButton* AllocatedItemOf(const AttackRec* record) const;
    /// Relabels the record's allocated item, or adds one.
    void ShowAllocated(AttackRec& record);
    void FillAvailable();
    void FillAllocated();
    void Relabel(DataButton* item);
    /// Takes the item out of its box; it is deleted with the window (a click may still be running in it).
    void Retire(UIW_VT_LIST* box, DataButton* item);
    void Redisplay(UIW_VT_LIST* box);

    std::vector<AttackRec*> m_records;
    std::vector<VirtualMount*> m_pools;
    std::deque<AttackRec> m_copies;  // what the available items show
    std::vector<DataButton*> m_retired;
    UIW_VT_LIST* m_attackers = nullptr;
    UIW_VT_LIST* m_targets = nullptr;
    UIW_VT_LIST* m_available = nullptr;
    UIW_VT_LIST* m_allocated = nullptr;
    std::vector<UIW_BUTTON*> m_buttons;
    DataButton* m_selAvailable = nullptr;
    DataButton* m_selAllocated = nullptr;
    std::uint16_t m_attacker = 0;
    std::uint16_t m_target = 0;
    std::uint16_t m_number = 0;
    std::uint32_t m_serial = 0;
    CompressionHold m_hold;
};

class ARMAttackDialog : public Dialog_Window {
public:
    enum Action : int { kArm = 1, kSensor = 2, kOk = 4, kCancel = 8 };
    /// The spec's one list: an item per record (ArmItem data) with a sub-item per emitter it may take.
    explicit ARMAttackDialog(std::unique_ptr<DialogSpec> spec);
    ~ARMAttackDialog() override;

    /// Makes the record the selected one and lists its emitters, then "NONE".
    void SelectArm(DataButton* item);
    /// The selected record homes on the button's emitter ("NONE": none).
    void PickSensor(DataButton* item);
    UIW_VT_LIST* ArmBox() const { return m_arms; }
    UIW_VT_LIST* SensorBox() const { return m_sensors; }
    UIW_BUTTON* ActionButton(int code) const;

private:
    void Retire(DataButton* item);
    std::vector<DataButton*> m_retired;
    UIW_VT_LIST* m_arms = nullptr;
    UIW_VT_LIST* m_sensors = nullptr;
    std::vector<UIW_BUTTON*> m_buttons;
    DataButton* m_selected = nullptr;
    CompressionHold m_hold;
};

// OpenAttackDialog and OpenARMAttackDialog (common/DialogSpec.h) open them.
/// The open dialogs (one of each at a time), or null.
AttackDialogWindow* ActiveAttackDialog();
ARMAttackDialog* ActiveARMAttackDialog();
