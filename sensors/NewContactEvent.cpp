/*
 * Handling the event adds a copy of the carried report to the contacts of one network; a network
 * id of 0 is first resolved through the reporting unit. An unknown network or an absent report
 * ends it without effect.
 */
#include "sensors/NewContactEvent.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/CommStateEvent.h"
#include "sensors/Network.h"

NewContactEvent::NewContactEvent(std::uint16_t network, std::unique_ptr<Contact> report)
    : networkId(network), reporterId(0), m_report(std::move(report))
{
}

bool NewContactEvent::HandleEvent()
{
    if (networkId == 0 && reporterId != 0) {
        if (Unit* u = FindUnit(reporterId)) {
            if (ContactFacts().TransmitsOnReport(*u) && !(u->Flags() & Unit::kFlagMutual)) {
                // The flag goes on before the event is queued, so later reports from this unit
                // find it set and schedule no second CommStateEvent.
                u->SetFlags(Unit::kFlagMutual);
                auto* order = new CommStateEvent();
                order->SetUnitId(u->GetId());
                order->SetRequestedState(CommStateEvent::kActive);
                ScheduleEvent(order);
            }
            networkId = u->networkId.Get();
        }
    }
    Network* n = FindNetwork(networkId);
    if (!n || !m_report) return false;
    n->AddContact(std::make_unique<Contact>(m_report.get()));
    return false;
}

void NewContactEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    ContactStreamContext ctx = ContactStreamContext::FromSession();
    ctx.file = fileVersion;
    Read(r, ctx);
}

void NewContactEvent::Read(ByteReader& r, const ContactStreamContext& ctx)
{
    m_report = Contact::ReadNew(r, ctx);
    if (!m_report) {
        if (r.ok()) r.Fail("NewContactEvent: damaged report");
        return;
    }
    networkId = r.u16();
    // Older streams hold no reporter id; reading one there would take two bytes of time.
    if (ctx.file >= FormatVersion(3, 10, 0, 6)) reporterId = r.u16();
    time = r.u32();
}

void NewContactEvent::Write(ByteWriter& w) const
{
    // Read does not consume this type byte, so its caller must have taken it first.
    w.u8(GetType());
    if (m_report) {
        m_report->Write(w);
    } else {
        // Read expects a contact at the front, so a default one keeps the later fields aligned.
        Contact empty;
        empty.Write(w);
    }
    w.u16(networkId);
    w.u16(reporterId);
    w.u32(time);
}
