/*
 * Carries a client's settings and a session's description over the wire, and copies and compares
 * the client's. Its eight fields are spelled out in Write, Read, CopyFrom and SameAs alike, so a
 * new one has to go into all four, at the same place in the first two.
 */
#include "MPLR/ClientData.h"

#include "MPLR/MessageBase.h"

void ClientData::Write(ByteWriter& w) const
{
    mplr::WriteName(w, name);
    w.u16(sideId);
    w.u16(requestedCompression);
    w.u16(alertCategories);
    w.u16(optionFlags);
    w.u32(status);
    w.u32(sessionId);
    programVersion.Write(w);
}

void ClientData::Read(ByteReader& r)
{
    name = mplr::ReadName(r);
    sideId = r.u16();
    requestedCompression = r.u16();
    alertCategories = r.u16();
    optionFlags = r.u16();
    status = r.u32();
    sessionId = r.u32();
    // The version reports a short stream by its return value, which is passed on to the reader
    // here.
    if (!programVersion.Read(r)) r.Fail("truncated program version");
}

void ClientData::CopyFrom(const ClientData& o)
{
    name = o.name;
    sideId = o.sideId;
    requestedCompression = o.requestedCompression;
    alertCategories = o.alertCategories;
    optionFlags = o.optionFlags;
    status = o.status;
    sessionId = o.sessionId;
    programVersion = o.programVersion;
}

bool ClientData::SameAs(const ClientData& o) const
{
    return name == o.name && sideId == o.sideId && requestedCompression == o.requestedCompression &&
           alertCategories == o.alertCategories && optionFlags == o.optionFlags && status == o.status &&
           sessionId == o.sessionId && programVersion == o.programVersion;
}

void SessionInfo::Write(ByteWriter& w) const
{
    w.u16(id);
    w.str16(name);
    w.u16(state);
}

void SessionInfo::Read(ByteReader& r)
{
    id = r.u16();
    name = r.str16(MessageBase::kMaxName);
    // Only reading refuses the bar; Write sends any name, so the sender must keep it out.
    if (name.find('|') != std::string::npos) r.Fail("a session name holds '|'");
    state = r.u16();
}
