// Contact and network records of saved games, replays and events: byte 0 chooses the reader (low three
// bits: 0 contact record, 1 network record, 2 uncertainty area, 3 contact change record, 4 network
// change record, 5 event of type 2, 79 or 85 through the factory) and the file version the record is
// read under (bits 3-5), bit 6 marks a replay stream and bit 7 plays change records backwards. What
// reads is written, and must read back.
#include "Event/CreateEvent.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "FuzzWorld.h"
#include "Map/Uncertain_Poly.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
// Newest first. Context() indexes this with three bits, so it needs all eight entries.
const FormatVersion kVersions[] = {FormatVersion(3, 10, 0, 28), FormatVersion(3, 10, 0, 5), FormatVersion(3, 8, 0, 0),
                                   FormatVersion(3, 7, 2, 0),   FormatVersion(3, 6, 3, 0),  FormatVersion(2, 1, 7, 0),
                                   FormatVersion(2, 1, 4, 0),   FormatVersion(2, 1, 0, 0)};

ContactStreamContext Context(std::uint8_t selector)
{
    ContactStreamContext ctx;
    ctx.file = kVersions[(selector >> 3) & 7];
    ctx.replay = (selector & 0x40) != 0;
    ctx.replayVersion = FormatVersion(1, 0, 21, 0);
    return ctx;
}

std::unique_ptr<Contact> Sample()
{
    auto c = std::make_unique<Contact>();
    c->SetId(7);
    c->name = "Sample";
    c->SetLocation(LatLonPoint(2457600, 4915200));
    // The circle is drawn round the contact's location, so that has to be set first.
    c->TakeArea(Uncertain_Poly::Circle(8192, c->location));
    c->emitters.Insert(std::make_unique<IDRec>(30));
    c->AddReporter(3, 100, 2);
    // The leading zero makes this octal: 0123 is 83.
    c->SetTrackNumber(0123);
    return c;
}

// Reading settles a record (a name cut at its first "|" or past 32 characters, an area's vertex copy
// taken from its outline): from the first read on, writing and reading give the same bytes.
std::string WrittenAndRead(const std::string& bytes)
{
    ByteReader back(bytes);
    // Write() takes no version, so its bytes are read under the current context and not under the
    // one the input chose.
    auto again = Contact::ReadNew(back, ContactStreamContext::Current());
    FuzzCheck(again != nullptr && back.Left() == 0, "a written contact reads back");
    ByteWriter w;
    again->Write(w);
    return w.Data();
}

// The first writing is not compared, because reading may still settle the record. Its reread form
// is the settled one, and a further read and write has to reproduce that byte for byte.
void CheckContactRoundTrip(Contact& c)
{
    ByteWriter once;
    c.Write(once);
    const std::string settled = WrittenAndRead(once.Data());
    FuzzCheck(WrittenAndRead(settled) == settled, "a contact read back writes the same bytes");
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    // The session stays at the newest version; the version an input picks reaches the readers
    // through ctx.
    FuzzWorldSession(FormatVersion(3, 10, 0, 28));
    const std::uint8_t selector = data[0];
    const bool forward = (selector & 0x80) == 0;
    ByteReader r(FuzzBytes(data + 1, size - 1));
    const ContactStreamContext ctx = Context(selector);
    switch (selector & 7) {
    case 0:
        // Input that gives no contact is simply dropped. One that reads must pass the round trip
        // whatever old version it was read under.
        if (auto c = Contact::ReadNew(r, ctx)) {
            CheckContactRoundTrip(*c);
            CheckClientDelta(*c, &c->changeTracker);
        }
        break;
    case 1: {
        Network n;
        if (n.Read(r, ctx)) {
            ByteWriter once;
            n.Write(once);
            Network again;
            ByteReader back(once.Data());
            FuzzCheck(again.Read(back, ContactStreamContext::Current()) && back.Left() == 0, "a written network reads back");
        }
        break;
    }
    case 2:
        if (auto a = Uncertain_Poly::ReadNew(r)) {
            // The area is grown and measured before it is written, so the readable form is asked
            // of the altered outline and not just of the one read.
            a->Grow(4096);
            a->Area();
            ByteWriter once;
            a->Write(once);
            ByteReader back(once.Data());
            FuzzCheck(Uncertain_Poly::ReadNew(back) != nullptr, "a written area reads back");
        }
        break;
    case 3: {
        auto c = Sample();
        c->SetChangeTracking(MemberChangeTracker::kReplayChannel);
        // The result is not looked at: however far the playback got, the contact it leaves must
        // still write and read back.
        c->PlaybackChanges(r, forward, ctx);
        CheckContactRoundTrip(*c);
        break;
    }
    case 4: {
        Network n(4);
        // Network 4 holding contact 7 is also what the change seed was recorded from, so that seed
        // finds the contact it changes.
        n.Contacts().Insert(Sample());
        n.SetChangeTracking(MemberChangeTracker::kReplayChannel);
        // No context is passed here, so the version and replay bits have no effect on this reader.
        n.PlaybackChanges(r, forward);
        break;
    }
    // Takes selector values 6 and 7 as well as 5.
    default: {
        const std::uint8_t type = r.u8();
        if (type != 2 && type != 79 && type != 85) break;
        auto e = CreateEvent(type);
        if (!e) break;
        e->Read(r, ctx.file);
        if (r.ok()) {
            ByteWriter once;
            e->Write(once);
            ByteReader back(once.Data());
            // Write() puts the type byte in front and Read() does not take it, so it is consumed
            // here to make the event before the rest is read.
            auto again = CreateEvent(back.u8());
            again->Read(back, FormatVersion(3, 10, 0, 28));
            FuzzCheck(back.ok() && back.Left() == 0, "a written event reads back");
        }
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    FuzzWorldSession(FormatVersion(3, 10, 0, 28));
    std::vector<FuzzSeed> seeds;
    auto c = Sample();
    ByteWriter contact;
    c->Write(contact);
    seeds.push_back({"contact", std::string(1, '\0') + contact.Data()});
    seeds.push_back({"contact-3.7.2.0", std::string(1, static_cast<char>(3 << 3)) + contact.Data()});

    Network n(4);
    n.Contacts().Insert(Sample());
    // Octal again: 0321 is 209.
    n.UseTrackNumber(0321);
    ByteWriter network;
    n.Write(network);
    seeds.push_back({"network", std::string(1, '\1') + network.Data()});

    ByteWriter area;
    c->Area()->Write(area);
    seeds.push_back({"area", std::string(1, '\2') + area.Data()});

    // Tracking goes on before the edits below, so that Record() has them to write.
    c->SetChangeTracking(MemberChangeTracker::kReplayChannel);
    c->speed = 20;
    c->name = "Renamed";
    c->TakeArea(Uncertain_Poly::Circle(12000, c->location));
    c->AddReporter(9, 200, 4);
    ByteWriter change;
    c->Record(change);
    seeds.push_back({"contact-changes", std::string(1, '\3') + change.Data()});
    // 0x83 is reader 3 with bit 7 set, so the same change record is played backwards.
    seeds.push_back({"contact-changes-back", std::string(1, static_cast<char>(0x83)) + change.Data()});

    Network tracked(4);
    tracked.Contacts().Insert(Sample());
    tracked.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    // One change inside a contact and one to the network's own members, so the record covers both
    // levels.
    tracked.FindContact(7)->speed = 9;
    tracked.AddMember(12);
    ByteWriter netChange;
    tracked.RecordChanges(netChange);
    seeds.push_back({"network-changes", std::string(1, '\4') + netChange.Data()});

    // These are the three types the target lets through; a seed of another type would be dropped
    // there.
    for (std::uint8_t type : {2, 79, 85}) {
        auto e = CreateEvent(type);
        e->SetTime(60);
        ByteWriter w;
        e->Write(w);
        seeds.push_back({"event-" + std::to_string(type), std::string(1, '\5') + w.Data()});
    }
    return seeds;
}
