/*
 * Turns the main class lists into ready-made selection entries and hands out copies of them. A
 * build assembles all five lists before taking the lock, then swaps them in together, so a reader
 * never meets a half-filled list. Because readers receive copies, a later rebuild or delete cannot
 * disturb entries they already hold.
 */
#include "annex/DiskAnnexLists.h"

#include <array>
#include <memory>
#include <mutex>

#include "annex/AnnexLists.h"

namespace {

// The lists are rebuilt on the loading thread and read by window handlers and game threads.
std::mutex g_lock;
// Indexed by ButtonListKind, as is kNotBuiltText, so the order of all three must agree. Null means
// not built, which differs from built but empty.
std::array<std::unique_ptr<DialogList>, 5> g_lists;

constexpr std::array<const char*, 5> kNotBuiltText = {
    "Ship Button list is NULL", "Sub Button list is NULL", "Plane Button list is NULL",
    "Facility Button list is NULL", "Weapon Button list is NULL",
};

// A null source gives an empty list, not null, so that kind still counts as built.
template <class T, class F>
std::unique_ptr<DialogList> Build(const AnnexList<T>* source, F&& text)
{
    auto list = std::make_unique<DialogList>();
    if (source)
        source->ForEach([&](const T& rec) {
            dialog_list_member m;
            m.SetText(text(rec));
            m.id = rec.id;
            list->push_back(m);
        });
    return list;
}

// Tests and copies under one hold of the lock, so the list cannot be freed in between. `error` may
// be null and is left untouched on success.
bool Copy(ButtonListKind kind, DialogList& out, std::string* error)
{
    std::lock_guard hold(g_lock);
    const auto& list = g_lists[static_cast<int>(kind)];
    if (!list) {
        if (error) *error = kNotBuiltText[static_cast<int>(kind)];
        return false;
    }
    out.insert(out.end(), list->begin(), list->end());
    return true;
}

}  // namespace

// At most 31 + 1 + 31 = 63 characters. "AB-1" and "Example" give "AB-1 Example"; an empty model
// number gives just "Example".
std::string EntryDisplayName(const std::string& modelNumber, const std::string& name)
{
    std::string t = modelNumber.substr(0, 31);
    if (!t.empty()) t += ' ';
    return t + name.substr(0, 31);
}

// g_lock does not guard the main lists read here, so they must not change during the build.
void BuildDiskAnnexLists()
{
    auto ship = Build(ShipAnnex, [](const AnnexShip& r) { return EntryDisplayName(r.modelNumber, r.name); });
    auto sub = Build(SubAnnex, [](const AnnexSub& r) { return EntryDisplayName(r.modelNumber, r.name); });
    auto plane = Build(PlaneAnnex, [](const AnnexPlane& r) { return EntryDisplayName(r.modelNumber, r.name); });
    auto facility = Build(FacilityAnnex, [](const AnnexFacility& r) { return r.name.substr(0, 31); });
    auto weapon = Build(WeaponAnnex, [](const AnnexWeapon& r) { return EntryDisplayName(r.modelNumber, r.name); });
    std::lock_guard hold(g_lock);
    // The previous lists are freed by this assignment, while the lock is still held.
    g_lists = {std::move(ship), std::move(sub), std::move(plane), std::move(facility), std::move(weapon)};
}

void DeleteDiskAnnexLists()
{
    std::lock_guard hold(g_lock);
    for (auto& l : g_lists) l.reset();
}

// The answer can be out of date once the lock is released; the Copy functions check and copy in
// one step.
bool IsButtonListBuilt(ButtonListKind kind)
{
    std::lock_guard hold(g_lock);
    return g_lists[static_cast<int>(kind)] != nullptr;
}

DialogList GetButtonList(ButtonListKind kind)
{
    std::lock_guard hold(g_lock);
    const auto& list = g_lists[static_cast<int>(kind)];
    return list ? *list : DialogList{};
}

bool CopyShipButtonList(DialogList& out, std::string* error) { return Copy(ButtonListKind::Ship, out, error); }
bool CopySubButtonList(DialogList& out, std::string* error) { return Copy(ButtonListKind::Sub, out, error); }
bool CopyPlaneButtonList(DialogList& out, std::string* error) { return Copy(ButtonListKind::Plane, out, error); }
bool CopyFacilityButtonList(DialogList& out, std::string* error) { return Copy(ButtonListKind::Facility, out, error); }
bool CopyWeaponButtonList(DialogList& out, std::string* error) { return Copy(ButtonListKind::Weapon, out, error); }
