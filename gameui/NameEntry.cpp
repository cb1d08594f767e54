/*
 * Shows one-line entry dialogs for renaming groups, contacts, threat zones, reference points and
 * missions, and for typing counts, ready times and session names. An opener checks that its
 * subject exists, builds a spec holding one string item and a callback, and shows it; the result
 * arrives later through that callback. Since the world and the windows can change in between,
 * rename callbacks for world objects keep ids and look the object up again, and owner windows are
 * searched for among those still open. On a multiplayer client, group and reference point names
 * are sent as requests instead of being written locally.
 */
#include "gameui/NameEntry.h"

#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/Renames.h"
#include "Map/Threat_Poly.h"
#include "Map/Map_Window.h"
#include "common/DialogSpec.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/ThreatManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace {

// Both handlers are installed from outside. Their dialogs refuse to open while the accepting
// handler is empty, and the callbacks test it again because it can be replaced while a dialog is
// up.
EditorEntryAccepted g_minutesToReady;
NewSessionEntry g_newSession;

std::string Typed(const DialogSpec& spec) { return spec.strings.empty() ? std::string() : spec.strings.front().text; }

/// Names shown cut to 31 characters, as the name records keep them.
std::string Shown(const std::string& name) { return name.substr(0, kNameEntryLength - 1); }

// Common path for the rename and count dialogs. Nothing runs on closing without acceptance, as the
// last callback is null.
void Show(const std::string& title, const std::string& initial, DialogSpec::Callback accepted, UIW_WINDOW* owner)
{
    auto spec = NewDialogSpec(kNameEntryDialogLayout, owner, 0, std::move(accepted), nullptr);
    AddStringItem(*spec, kNameEntryLength + 1, Shown(initial));
    ShowDialog(title, kNameEntryDialogLayout, std::move(spec), true);
}

// Id 0 means no zone is selected and gives null without asking for the manager.
Threat_Poly* PlayerZone(std::uint16_t zoneId)
{
    ThreatManager* manager = zoneId ? GetThreatManager(0) : nullptr;
    return manager ? manager->Zones().Find(zoneId) : nullptr;
}

// Resolves the selection as it is now, within the current side, so two calls can return different
// points if the player selects another in between.
ReferencePoint* SelectedReferencePoint()
{
    Arena* world = CurrentWorld();
    Side* side = world ? world->Sides().GetCurrentSide() : nullptr;
    const std::uint16_t id = SelectedRefPointId();
    return side && id ? side->referencePoints.Find(id) : nullptr;
}

/// The asking window if it is still on the screen: the spec keeps only its address, which a closed
/// window no longer answers to.
UIW_WINDOW* LiveOwner(const DialogSpec& spec)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !spec.owner) return nullptr;
    // Only addresses are compared, so the stored owner pointer is not dereferenced unless it
    // matches a window in the list.
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o == spec.owner) return static_cast<UIW_WINDOW*>(o);
    return nullptr;
}

void RefreshOwner(const DialogSpec& spec)
{
    // The screen is marked even when the owner has closed, because the name has changed all the
    // same.
    if (UIW_WINDOW* owner = LiveOwner(spec)) RefreshOwnerMapWindow(owner);
    MarkScreenDirty();
}

}  // namespace

void SetMinutesToReadyEntry(EditorEntryAccepted accepted) { g_minutesToReady = std::move(accepted); }

void SetNewSessionEntry(NewSessionEntry entry) { g_newSession = std::move(entry); }

// Leaves room for the trailing space within the 31 characters a name holds: 40 typed characters
// become the first 30 plus a space, and an empty entry becomes a single space.
std::string ThreatZoneNameFromTyped(const std::string& typed)
{
    std::string name = typed.substr(0, kNameEntryLength - 2);
    return name + " ";
}

// Returns true once a dialog is shown, false when the type is unknown or its subject is missing.
// Type 1 depends on the selection, tried in order: own group, contact, threat zone.
bool OpenNameOrNumberDialog(UIW_WINDOW* owner, int type)
{
    const std::uint16_t selected = SelectedUnitId();
    // A selected player unit that is not a group ends here with false; it does not fall through to
    // the contact or zone cases.
    if (type == 1 && selected && IsPlayerUnit(selected)) {
        Unit* unit = FindUnit(selected);
        if (!unit || !IsGroupUnit(selected)) return false;
        Show("Rename Group", unit->name, [selected](DialogSpec& s) {
            // The group may have gone, or gone over to another side, while the dialog was open.
            Unit* u = FindUnit(selected);
            if (!u || !IsPlayerUnit(selected)) return;
            // A client's group is the server's to rename: the next update brings the name.
            if (missions::GetBuild() == missions::Build::Client) return SendRename(RenameKind::Group, u->sideId, selected, Typed(s));
            u->name = Typed(s);
            RefreshOwner(s);
        }, owner);
        return true;
    }
    if (type == 1 && selected) {
        Network* net = GetCurrentNetwork();
        Contact* contact = net ? net->FindContact(selected) : nullptr;
        if (!contact) return false;
        // The network id is kept with the contact id because the callback searches whichever
        // network is current by then. If that has changed, the rename is dropped rather than
        // applied to a contact of another network.
        const std::uint16_t networkId = net->GetId();
        Show("Rename Contact", contact->name.Get(), [selected, networkId](DialogSpec& s) {
            Network* n = GetCurrentNetwork();
            Contact* c = n && n->GetId() == networkId ? n->FindContact(selected) : nullptr;
            if (!c) return;
            // No message carries a contact's rename: a client's stays its own, unmarked for any update.
            if (missions::GetBuild() == missions::Build::Client) c->name.SetRaw(Typed(s));
            else c->name.Set(Typed(s));
            RefreshOwner(s);
        }, owner);
        return true;
    }
    // Reached only when no unit or contact is selected.
    if (type == 1) {
        const std::uint16_t zoneId = SelectedThreatZoneId();
        Threat_Poly* zone = PlayerZone(zoneId);
        if (!zone) return false;
        Show("Rename Threat Poly", zone->Name(), [zoneId](DialogSpec& s) {
            Threat_Poly* z = PlayerZone(zoneId);
            if (!z) return;
            z->SetName(ThreatZoneNameFromTyped(Typed(s)));
            RefreshOwner(s);
        }, owner);
        return true;
    }
    if (type == 3 || type == 4 || type == 6 || type == 7) {
        auto* asker = dynamic_cast<CountEntryOwner*>(owner);
        if (!asker) return false;
        const char* title = type <= 4 ? "How many?" : "Number of Weapons";
        Show(title, std::to_string(asker->CountForEntry(type)), [type](DialogSpec& s) {
            // The lock is held across both the owner search and the call, so the window found is
            // the one used. Text that is not a number counts as 0: "12" gives 12, "abc" gives 0.
            ThreadSafe guard(GlobalUILock());
            if (auto* live = dynamic_cast<CountEntryOwner*>(LiveOwner(s))) live->CountEntered(type, std::atoi(Typed(s).c_str()));
        }, owner);
        return true;
    }
    if (type == 8) {
        if (!g_minutesToReady || !owner) return false;
        auto spec = NewDialogSpec(kNameEntryDialogLayout, owner, 0, [](DialogSpec& s) {
            ThreadSafe guard(GlobalUILock());
            // Known by what it is: the kit moves a window's number on as rows are added to it.
            auto* live = dynamic_cast<LaunchACWindow*>(LiveOwner(s));
            if (live && g_minutesToReady) g_minutesToReady(*live, Typed(s));
        }, nullptr);
        AddStringItem(*spec, kEditorEntryLength, "-1");
        ShowDialog("Minutes to Ready (-1=Default)", kNameEntryDialogLayout, std::move(spec), true);
        return true;
    }
    if (type == 101) {
        if (!g_newSession.accepted) return false;
        // No owner is recorded, so this dialog can open without any window. It is also the only
        // one here that passes a closing callback.
        auto spec = NewDialogSpec(kNameEntryDialogLayout, nullptr, 0, [](DialogSpec& s) {
            if (g_newSession.accepted) g_newSession.accepted(Typed(s));
        }, [](DialogSpec&) {
            if (g_newSession.closed) g_newSession.closed();
        });
        AddStringItem(*spec, kSessionNameEntryLength, "");
        ShowDialog("Enter Name for New Session", kNameEntryDialogLayout, std::move(spec), true);
        return true;
    }
    if (type == 2) {
        ReferencePoint* point = SelectedReferencePoint();
        if (!point) return false;
        const std::uint16_t id = SelectedRefPointId();
        Show("Rename Reference Point", point->Name(), [id](DialogSpec& s) {
            ReferencePoint* p = SelectedReferencePoint();
            // The lookup follows the present selection, so the id check drops the rename if
            // another point was picked meanwhile. A point found also proves that the world and
            // current side exist, which the client branch relies on.
            if (!p || SelectedRefPointId() != id) return;
            if (missions::GetBuild() == missions::Build::Client)
                return SendRename(RenameKind::ReferencePoint, CurrentWorld()->Sides().GetCurrentSide()->GetId(), id, Typed(s));
            p->SetName(Typed(s));
            RefreshOwner(s);
        }, owner);
        return true;
    }
    return false;
}

// The typed count goes straight to the callback, with no owner to look up; whatever the callback
// captures must stay valid until the dialog is done.
bool OpenCountDialog(int type, int count, std::function<bool(int)> accepted)
{
    if (type != 3 && type != 4 && type != 6 && type != 7) return false;
    const char* title = type <= 4 ? "How many?" : "Number of Weapons";
    Show(title, std::to_string(count), [accepted = std::move(accepted)](DialogSpec& s) {
        if (accepted) accepted(std::atoi(Typed(s).c_str()));
    }, nullptr);
    return true;
}

// An empty current name opens nothing, but the typed name is passed on unchecked and may be empty.
bool OpenMissionRenameDialog(const std::string& name, std::function<void(const std::string&)> accepted)
{
    if (name.empty()) return false;
    Show("Rename Mission", name, [accepted = std::move(accepted)](DialogSpec& s) {
        if (accepted) accepted(Typed(s));
    }, nullptr);
    return true;
}

bool OpenTextEntryDialog(UIW_WINDOW* owner, const std::string& title, const std::string& initial,
                         std::function<void(UIW_WINDOW*, const std::string&)> accepted)
{
    if (!owner) return false;
    auto spec = NewDialogSpec(kTextEntryDialogLayout, owner, 0, [accepted = std::move(accepted)](DialogSpec& s) {
        // The entry is dropped if the owner has closed; otherwise the callback receives the window
        // that was found.
        if (UIW_WINDOW* live = LiveOwner(s); live && accepted) accepted(live, Typed(s));
    }, nullptr);
    AddStringItem(*spec, kNameEntryLength + 1, Shown(initial));
    ShowDialog(title, kTextEntryDialogLayout, std::move(spec), true);
    return true;
}

void RefreshOwnerMapWindow(UIW_WINDOW* window)
{
    if (!window || window->IsMinimized() || IsMapPickInProgress()) return;
    const int id = window->numberId;
    // Only windows numbered 1000-9999 or 30000-65000 go on to the map check: 1000 passes, 18 and
    // 10000 do not.
    if (!((id >= 1000 && id <= 9999) || (id >= 30000 && id <= 65000))) return;
    if (auto* map = dynamic_cast<Map_Window*>(window)) map->MapUpdate_Window(window->screenRegion, true);
}
