/*
 * Reads and writes the numbered multiplayer messages, compares the names in them with their
 * sender, and carries them out on the server. CreateMessage picks a class for a type number; Read
 * fills the object, AcceptFrom judges it against a sender, and Execute works through MessageQueue
 * on players, sessions and the hosted game, often posting further messages. Many orders need no
 * code of their own, since a table of field letters describes their bodies. Large blocks travel in
 * chunks: the first is posted unasked, and clients request later ones by index. Handlers that
 * choose, begin, steer or save a game act on the calling thread's session and first require its
 * controller.
 */
#include "MPLR/Messages.h"

#include "Map/GISManager.h"

#include <algorithm>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/UserOptions.h"
#include "MISSION/MissionRec.h"
#include "Map/GISManager.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/ServerSession.h"
#include "gameui/Game2UIAccess.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "zephlib/Logger.h"

namespace {

// Layouts of the order messages; the lobby, status and chunk messages have classes of their own.
struct Layout {
    // Key of the table. Each type has one row, and FindLayout takes the first match, so a second
    // row for a type would be ignored.
    int type;
    // One letter per field, in body order. b, h and w are unsigned values of 8, 16 and 32 bits, H
    // and W signed ones of 16 and 32; they go to numbers. The rest go to blocks: n a name, s bytes
    // after a 16-bit length, S bytes after a 32-bit length, L two-byte ids after a 16-bit count, R
    // whatever is left.
    const char* fields;
    // Handed out as it stands by LayoutMessage::Flag, which answers false for a type without a
    // row.
    bool flag;
};
// Example: type 34, "hhL", with the values 7 and 9 and three ids takes 2 + 2 + 2 + 6 = 12 bytes
// and reads into numbers {7, 9} and one block of six bytes. Some types listed here, such as 13 and
// 31, have classes with their own Read and Write; the row and the class must keep the same outer
// shape.
constexpr Layout kLayouts[] = {
    {5, "s", false},        {6, "hWWs", true},      {8, "hs", true},         {11, "hs", true},
    {12, "hs", true},       {13, "s", false},       {14, "h", false},        {15, "hb", false},
    {16, "hh", true},       {17, "hhWWWWb", true},  {18, "R", true},         {19, "hh", false},
    {20, "hS", true},       {22, "hS", true},       {23, "Hhhhhhhbb", true}, {24, "hWW", true},
    {25, "hh", true},       {26, "hS", true},       {28, "Hb", true},        {29, "h", true},
    {31, "S", true},        {32, "H", true},        {34, "hhL", false},      {35, "R", false},
    {36, "s", true},        {37, "hhL", true},      {38, "hw", true},        {39, "R", true},
    {43, "n", true},        {45, "h", false},       {46, "R", true},         {48, "wn", false},
    {49, "wn", false},      {50, "bb", true},       {53, "S", true},         {54, "", false},
    {57, "hh", true},       {58, "hhWW", true},     {59, "hh", false},       {60, "hb", true},
    {61, "hh", true},       {62, "hWW", true},      {63, "R", true},         {64, "hhWW", false},
    {67, "hHh", true},       {68, "bhhs", true},
};

// The result points into the constant table, so it stays valid for the whole run. Null means the
// type has no row.
const Layout* FindLayout(int type)
{
    for (const Layout& l : kLayouts)
        if (l.type == type) return &l;
    return nullptr;
}

// Blocks nested in bodies: a frame holds at most 10,000,000 bytes, so no honest block is longer.
constexpr std::size_t kMaxBlock = 10'000'000;

}  // namespace

// ---- LayoutMessage ----

LayoutMessage::LayoutMessage(int type) : m_type(type) {}

// Callers have to tell null apart: Read turns it into a failure, Write then writes nothing, and
// AcceptFrom finds no name to object to.
const char* LayoutMessage::LayoutOf(int type)
{
    const Layout* l = FindLayout(type);
    return l != nullptr ? l->fields : nullptr;
}

bool LayoutMessage::Flag() const
{
    const Layout* l = FindLayout(m_type);
    return l != nullptr && l->flag;
}

// Walks the layout letter by letter and appends each value to one of two lists, so positions are
// counted per list and not per field: type 6, "hWWs", ends as numbers[0] to numbers[2] and
// blocks[0]. Both lists are emptied first, which lets an object be read into again. The walk ends
// at the first failed read, leaving the lists partly filled, so the contents count only while
// r.ok() holds.
void LayoutMessage::Read(ByteReader& r)
{
    numbers.clear();
    blocks.clear();
    const char* fields = LayoutOf(m_type);
    if (fields == nullptr) {
        r.Fail("no layout");
        return;
    }
    for (const char* f = fields; *f != '\0' && r.ok(); ++f) {
        switch (*f) {
        case 'b': numbers.push_back(r.u8()); break;
        case 'h': numbers.push_back(r.u16()); break;
        case 'H': numbers.push_back(r.i16()); break;
        case 'w': numbers.push_back(r.u32()); break;
        case 'W': numbers.push_back(r.i32()); break;
        case 'n': blocks.push_back(mplr::ReadName(r)); break;
        case 's': {
            const std::uint16_t n = r.u16();
            blocks.emplace_back(r.bytes(n));
            break;
        }
        case 'S': blocks.push_back(mplr::ReadBlock32(r, kMaxBlock)); break;
        case 'L': {
            const std::uint16_t count = r.u16();
            // An id takes two bytes, so the count is checked at that size before count * 2 bytes
            // are taken. The break leaves only the switch; whether another field is read is
            // decided by r.ok() in the loop condition.
            if (!r.CheckCount(count, 2, "ids")) break;
            blocks.emplace_back(r.bytes(static_cast<std::size_t>(count) * 2));
            break;
        }
        // Takes everything to the end of the body, so R has to be the last letter of a layout: a
        // field after it would find no bytes.
        case 'R': blocks.emplace_back(r.bytes(r.Left())); break;
        default: r.Fail("bad layout"); break;
        }
    }
}

// Mirror of Read: the same letters draw from the two lists through separate running indices. A
// list that is too short yields 0 or an empty block, so the body keeps its shape; surplus entries
// are left out.
void LayoutMessage::Write(ByteWriter& w) const
{
    const char* fields = LayoutOf(m_type);
    if (fields == nullptr) return;
    std::size_t n = 0, b = 0;
    // Each call uses up one entry, so a case may call this or block() only once per field.
    const auto number = [&]() -> std::int64_t { return n < numbers.size() ? numbers[n++] : 0; };
    const auto block = [&]() -> std::string { return b < blocks.size() ? blocks[b++] : std::string(); };
    for (const char* f = fields; *f != '\0'; ++f) {
        switch (*f) {
        case 'b': w.u8(static_cast<std::uint8_t>(number())); break;
        // The casts keep only the low bits: 65537 in an h field goes out as 1. Whoever fills
        // numbers has to keep to the width of the field.
        case 'h': w.u16(static_cast<std::uint16_t>(number())); break;
        case 'H': w.i16(static_cast<std::int16_t>(number())); break;
        case 'w': w.u32(static_cast<std::uint32_t>(number())); break;
        case 'W': w.i32(static_cast<std::int32_t>(number())); break;
        case 'n': w.str16(block()); break;
        case 's': {
            const std::string s = block();
            // The length field has 16 bits, so a block of 65536 bytes would announce itself as
            // length 0. The writer is marked failed instead, and the caller has to look at w.ok()
            // before using the bytes.
            if (s.size() > 0xFFFF) w.Fail("block too long");
            w.u16(static_cast<std::uint16_t>(s.size()));
            w.bytes(s);
            break;
        }
        case 'S': mplr::WriteBlock32(w, block()); break;
        case 'L': {
            const std::string s = block();
            w.u16(static_cast<std::uint16_t>(s.size() / 2));
            // Whole ids only, so that the count and the bytes agree: a block of 7 bytes goes out
            // as count 3 and 6 bytes.
            w.bytes(s.data(), s.size() / 2 * 2);
            break;
        }
        case 'R': w.bytes(block()); break;
        default: break;
        }
    }
}

// Finds the block belonging to each n by counting the block letters before it, exactly as Read
// stored them. In "wn" the w does not count, so the name is blocks[0]. A new letter that stores a
// block must be added to the counting line below, or later names would be compared with the wrong
// block.
bool LayoutMessage::AcceptFrom(const std::string& sender, std::string& why) const
{
    // A requester is the sender itself: the answer goes to the sender whatever the body says.
    const char* fields = LayoutOf(m_type);
    std::size_t b = 0;
    for (const char* f = fields; f != nullptr && *f != '\0'; ++f) {
        if (*f == 'n' && b < blocks.size() && blocks[b] != sender) {
            why = "it names another player";
            return false;
        }
        if (*f == 'n' || *f == 's' || *f == 'S' || *f == 'L' || *f == 'R') ++b;
    }
    return true;
}

// What a message does when its class brings no Execute of its own: it is logged and changes
// nothing.
void LayoutMessage::Execute(MessageQueue& queue)
{
    queue.WriteMPLog("Message of type " + std::to_string(m_type) + " is not carried out by this server yet\n");
}

// ---- chunks ----

void ChunkMessage::Read(ByteReader& r)
{
    // A nonzero value marks the final piece. The piece itself is read with kChunkSize as its
    // limit, the same size GetBlobChunk cuts to, so both ends have to agree on that constant.
    last = r.u8();
    chunk = mplr::ReadBlock32(r, kChunkSize);
}

void ChunkMessage::Write(ByteWriter& w) const
{
    w.u8(last);
    mplr::WriteBlock32(w, chunk);
}

// Cuts piece number index out of a block and tells whether it reaches the end. A block of two and
// a half chunks gives full pieces at 0 and 1, then the half at 2 with last set. One of exactly two
// chunks sets last at 1, so no empty piece follows. An index past the end, or an empty block,
// gives an empty piece with last set, which ends the requester's loop.
std::string GetBlobChunk(const std::string& block, std::uint32_t index, bool& last)
{
    // The index can come straight from a request. In 32 bits a large one could wrap round to a
    // small offset and deliver the wrong piece; in 64 bits the product cannot overflow.
    const std::uint64_t start = static_cast<std::uint64_t>(index) * kChunkSize;
    if (start >= block.size()) {
        last = true;
        return {};
    }
    const std::size_t length = std::min<std::size_t>(kChunkSize, block.size() - start);
    last = length == block.size() - start;
    return block.substr(start, length);
}

// ---- chat ----

void MsgChat::Read(ByteReader& r)
{
    recipientSide = r.u16();
    text = mplr::ReadText16(r);
}

void MsgChat::Write(ByteWriter& w) const
{
    w.u16(recipientSide);
    w.str16(text);
}

// The body carries its author only as the opening of the line, so that opening must equal the
// sender's name. A text shorter than the name compares unequal and is refused too.
bool MsgChat::AcceptFrom(const std::string& sender, std::string& why) const
{
    if (text.compare(0, sender.size(), sender) != 0) {
        why = "the line does not start with the sender's name";
        return false;
    }
    return true;
}

void MsgChat::Execute(MessageQueue& queue)
{
    // The line as written ends in a zero byte; the log takes the text before it.
    const std::string line = text.substr(0, text.find('\0'));
    queue.WriteChatLog(line);
    // On a session's thread the line goes to that session. Elsewhere it is lobby talk and is
    // addressed one by one to the players who are in no session, leaving out the server's own
    // entry. The author is not left out and gets the line back.
    if (MessageQueue::GetCurrentSession() != nullptr) {
        queue.PostSimMessage(*this);
        return;
    }
    std::vector<std::string> lobby;
    {
        // Only the names are collected under the lock; the posting below runs after it is
        // released.
        ThreadSafe guard(queue.PlayersLock());
        for (const auto& [name, d] : queue.Players())
            if (d->sessionId == 0 && (d->status & ClientData::kServer) == 0) lobby.push_back(name);
    }
    for (const std::string& name : lobby) queue.PostControlMessage(*this, name);
}

// ---- status ----

void MsgClientStatusChange::Execute(MessageQueue& queue)
{
    // Three kinds of record arrive here. One from the server itself replaces the stored record
    // whole; a player's own changes its wishes and options; one that deals a side has to pass the
    // controller checks. Lookup, checks and change happen under one hold of the players lock, so
    // two records cannot both win the same side.
    const std::string& sender = Sender();
    const bool local = IsLocal();
    ClientData announced;
    {
        ThreadSafe guard(queue.PlayersLock());
        ClientData* d = queue.FindPlayer(record.name);
        if (d == nullptr) return;
        const bool own = !local && record.name == sender;
        // A player's own record: what it asks for and how it is told. Its side it may only give up;
        // taking one is dealing, and so is any change to another player's record.
        const bool dealSide = !local && (!own || (record.sideId != 0 && record.sideId != d->sideId));
        // Example for a player holding side 3 who sends its own record: side 3 again or 0 is no
        // dealing, side 5 is. For another player's record this is true whatever side it names,
        // even 0.
        if (dealSide) {
            // Sides are dealt by the controller of the player's session, before its game begins, one
            // player a side; of another's record nothing else is taken. A refused record changes
            // nothing at all, so the server keeps nothing its clients were not told.
            std::string refusal;
            SessionInfo info;
            // The session is tested before the game state because without one there is no state to
            // ask for. A session whose info cannot be found is treated like one that has begun.
            if (d->sessionId == 0 || !queue.IsController(sender, d->sessionId)) {
                refusal = "Status of " + record.name + " from " + sender + " refused: not its controller\n";
            } else if (!queue.FindSessionInfo(d->sessionId, info) || info.state >= 4) {
                refusal = "Status of " + record.name + " refused: the game has begun\n";
            } else if (record.sideId != 0) {
                // Only real sides are exclusive; any number of players may have side 0. The player
                // itself is passed over, so dealing it the side it already holds is accepted.
                for (const auto& [name, other] : queue.Players())
                    if (other.get() != d && other->sessionId == d->sessionId && other->sideId == record.sideId) {
                        refusal = "Status of " + record.name + " refused: side taken by " + name + "\n";
                        break;
                    }
            }
            if (!refusal.empty()) {
                queue.WriteMPLog(refusal);
                ++queue.Counts().refused;
                return;
            }
        }
        if (local) {
            d->CopyFrom(record);
        } else {
            // This branch and the next can both apply: a controller that takes a side through its
            // own record changes its options and its side in one message.
            if (own) {
                d->requestedCompression = record.requestedCompression;
                d->alertCategories = record.alertCategories;
                d->optionFlags = record.optionFlags;
                if (record.sideId == 0) d->sideId = 0;
            }
            if (dealSide) {
                d->sideId = record.sideId;
                // A player without a side watches: it takes no part in the time-compression minimum.
                if (d->sideId == 0) d->status |= ClientData::kNew;
                else d->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
            }
        }
        // The stored record is copied after the change, not the received one, so that what is
        // announced holds only what was accepted. The copy also lets the rest of the method run
        // without the lock.
        announced.CopyFrom(*d);
    }
    // A running game's pace follows what its players ask for; a player's missions follow its bit 0x04.
    if (announced.sessionId != 0) {
        ServerSession* session = queue.FindSession(announced.sessionId);
        if (session != nullptr && session->state.load() == 4) {
            // Players who watch or have no side own no missions, so there is nothing to set for
            // them; the pace is evaluated again in either case.
            if ((announced.status & ClientData::kNew) == 0 && announced.sideId != 0)
                session->SetSideMissionFlag(announced.sideId, (announced.status & 0x04) != 0);
            queue.EvaluateSessionTimeCompression(session);
        }
    }
    // Posted without a recipient name, unlike answers meant for one player. A refused record has
    // returned before this point and is never announced.
    queue.PostControlMessage(MsgClientStatusChange(announced));
    queue.statusChanged = true;
}

// Apart from the server's own entry, this is the welcome: the newcomer is announced first, then
// sent the present state piece by piece, each piece addressed to it by name.
void MsgNewPlayer::Execute(MessageQueue& queue)
{
    // The server's own entry registers here; a connection's player was registered when the network end
    // admitted its name.
    if (name == queue.OwnName()) {
        queue.RegisterPlayer(name);
        return;
    }
    {
        ThreadSafe guard(queue.PlayersLock());
        const ClientData* d = queue.FindPlayer(name);
        // Gone again before it was welcomed (or never registered): nothing to bring up to date.
        if (d == nullptr || (d->status & ClientData::kServer) != 0) return;
    }
    queue.PostControlMessage(MsgNewPlayer(name));
    // Bring the newcomer up to date: every player (and each other one's status), every session, the
    // first database chunk.
    std::vector<ClientData> players = queue.PlayersSnapshot();
    // The loop runs over copies, so players may come and go while the messages are posted. The
    // newcomer is in the list as well: it is sent its own entry, but the continue below spares it
    // its own status.
    for (const ClientData& p : players) {
        queue.PostControlMessage(MsgNewPlayer(p.name), name);
        if (p.name == name) continue;
        queue.PostControlMessage(MsgClientStatusChange(p), name);
        PostGameMessage("Sending data to " + name + " for client " + p.name + "\n");
    }
    for (const SessionInfo& s : queue.SessionInfos()) queue.PostControlMessage(MsgSessionInfo(s), name);
    bool last = false;
    // The same kind of reply MsgSendAnnexChunk gives. Piece 0 is sent unasked; unless last is set,
    // the client goes on by asking for index 1 and upwards.
    ChunkMessage annexes(44);
    annexes.chunk = queue.AnnexChunk(0, last);
    annexes.last = last ? 1 : 0;
    queue.PostControlMessage(annexes, name);
}

void MsgRemovePlayer::Read(ByteReader& r)
{
    name = mplr::ReadName(r);
    connectionGone = r.u8();
}

void MsgRemovePlayer::Write(ByteWriter& w) const
{
    mplr::WriteName(w, name);
    w.u8(connectionGone);
}

void MsgRemovePlayer::Execute(MessageQueue& queue) { queue.RemovePlayer(name, connectionGone != 0); }

void MsgGameOver::Execute(MessageQueue& queue) { queue.PostSimMessage(MsgGameOver()); }

void NameValueMessage::Read(ByteReader& r)
{
    name = mplr::ReadName(r);
    value = r.u32();
}

void NameValueMessage::Write(ByteWriter& w) const
{
    mplr::WriteName(w, name);
    w.u32(value);
}

// Handlers such as MsgClientAck and MsgClientJoinSession act on the name as it stands, without
// asking for the sender again. This comparison is what keeps one player from acknowledging or
// joining in another's name.
bool NameValueMessage::AcceptFrom(const std::string& sender, std::string& why) const
{
    if (name == sender) return true;
    why = "it names another player";
    return false;
}

// The stored number is later compared by MsgSendSessionChunk with the number at the head of the
// session's block, to tell whether the player still needs it. A name that is no longer registered
// is passed over silently.
void MsgClientAck::Execute(MessageQueue& queue)
{
    ThreadSafe guard(queue.PlayersLock());
    if (ClientData* d = queue.FindPlayer(name)) {
        d->lastAck = value;
        queue.statusChanged = true;
    }
}

void MsgClientJoinSession::Execute(MessageQueue& queue) { queue.SetClientSession(name, value); }

// The name in the body counts only for the server's own message; a connection is answered under
// the name it is known by.
void MsgGetBattlesets::Execute(MessageQueue& queue)
{
    const std::string to = IsLocal() ? name : Sender();
    queue.PostControlMessage(MsgBattlesetList(queue.CatalogueCopy()), to);
}

// The catalogue lies in a length-prefixed block and is parsed by a reader of its own, so it cannot
// run past that block. An error in the inner reader does not reach the outer one by itself and has
// to be passed on, or a damaged catalogue would count as read. The other nested bodies follow the
// same pattern.
void MsgBattlesetList::Read(ByteReader& r)
{
    const std::string block = mplr::ReadBlock32(r, kMaxBlock);
    if (!r.ok()) return;
    ByteReader inner(block);
    catalogue.Read(inner);
    if (!inner.ok()) r.Fail("catalogue: " + inner.Error());
}

void MsgBattlesetList::Write(ByteWriter& w) const
{
    // The length stands before the content, so the content is written to a buffer first to learn
    // its size.
    ByteWriter inner;
    catalogue.Write(inner);
    mplr::WriteBlock32(w, inner.Data());
}

void MsgBattlesetList::Execute(MessageQueue& queue) { queue.SetCatalogue(catalogue); }

// Works on the server's own player record, whoever the message came from: sets or clears the
// controller bit and stamps the program version. The alert categories are copied out under the
// lock because SetOwnClientOptions is called after it is released and needs them unchanged.
void MsgClientControllerMode::Execute(MessageQueue& queue)
{
    std::uint16_t categories = 0;
    {
        ThreadSafe guard(queue.PlayersLock());
        ClientData* d = queue.FindPlayer(queue.OwnName());
        if (d == nullptr) return;
        if (controller != 0) d->status |= ClientData::kController;
        else d->status &= ~static_cast<std::uint32_t>(ClientData::kController);
        d->programVersion = mplr::OwnProgramVersion();
        categories = d->alertCategories;
    }
    queue.SetOwnClientOptions(static_cast<std::uint16_t>(mplr::UserOptionBits()), categories);
}

void MsgSessionInfo::Read(ByteReader& r)
{
    // The limit is the longest permitted name plus six bytes for the other fields. A field added
    // to the session info needs its size added here.
    const std::string block = mplr::ReadBlock32(r, 2 + 2 + MessageBase::kMaxName + 2);
    if (!r.ok()) return;
    ByteReader inner(block);
    info.Read(inner);
    if (!inner.ok()) r.Fail("session info: " + inner.Error());
}

void MsgSessionInfo::Write(ByteWriter& w) const
{
    ByteWriter inner;
    info.Write(inner);
    mplr::WriteBlock32(w, inner.Data());
}

// Stored first, then passed on unchanged, so the queue's own list is up to date before the clients
// hear of it.
void MsgSessionInfo::Execute(MessageQueue& queue)
{
    queue.UpdateSessionInfo(info);
    queue.PostControlMessage(*this);
}

void MsgCreateSession::Read(ByteReader& r)
{
    sessionName = mplr::ReadName(r);
    creator = mplr::ReadName(r);
}

void MsgCreateSession::Write(ByteWriter& w) const
{
    mplr::WriteName(w, sessionName);
    mplr::WriteName(w, creator);
}

// The creator becomes the controller in Execute, so it must be the sender. The session name is
// checked as well because it is what the session is created with, and MsgSaveGame derives a file
// path from a session's name.
bool MsgCreateSession::AcceptFrom(const std::string& sender, std::string& why) const
{
    if (creator != sender) {
        why = "it names another player as creator";
        return false;
    }
    if (!mplr::IsValidName(sessionName)) {
        why = "the session name is not usable";
        return false;
    }
    return true;
}

void MsgCreateSession::Execute(MessageQueue& queue)
{
    const std::string who = IsLocal() ? creator : Sender();
    // Only a registered player makes a session, and the session is made only for one: a session no
    // player can be moved into would stand empty until the cap is reached.
    {
        ThreadSafe guard(queue.PlayersLock());
        const ClientData* d = queue.FindPlayer(who);
        if (d == nullptr || (d->status & ClientData::kServer) != 0) {
            queue.WriteMPLog("Session " + sessionName + " not created: " + who + " is no registered player\n");
            ++queue.Counts().refused;
            return;
        }
    }
    // The players lock has been released by now, so the creator found above may leave before being
    // moved. That is why the result of SetClientSession is tested and a session without its
    // creator is stopped. An id of 0 means no session was made.
    const std::uint32_t id = queue.CreateSession(sessionName);
    if (id == 0) return;
    if (queue.SetClientSession(who, id)) {
        queue.SetController(who);
        return;
    }
    // The creator went meanwhile: the session ends unused.
    if (ServerSession* s = queue.FindSession(id)) s->stop = true;
}

void MsgSendAnnexChunk::Read(ByteReader& r)
{
    index = r.u32();
    requester = mplr::ReadName(r);
}

void MsgSendAnnexChunk::Write(ByteWriter& w) const
{
    w.u32(index);
    mplr::WriteName(w, requester);
}

// The server keeps no position for this transfer: the index in the request alone selects the
// piece, so a repeated request is simply answered again.
void MsgSendAnnexChunk::Execute(MessageQueue& queue)
{
    // The answer goes to whoever asked, whatever name the body carries.
    const std::string to = IsLocal() ? requester : Sender();
    bool last = false;
    ChunkMessage reply(44);
    reply.chunk = queue.AnnexChunk(index, last);
    reply.last = last ? 1 : 0;
    queue.PostControlMessage(reply, to);
}

void MsgAddSaveGame::Read(ByteReader& r)
{
    const std::string block = mplr::ReadBlock32(r, kMaxBlock);
    if (!r.ok()) return;
    ByteReader inner(block);
    key = inner.u32();
    entry.fileName = mplr::ReadBlock32(inner, MessageBase::kMaxText);
    entry.displayName = mplr::ReadBlock32(inner, MessageBase::kMaxText);
    entry.description = mplr::ReadBlock32(inner, MessageBase::kMaxText);
    // One check covers the key and all three texts, since a failure in any of them leaves the
    // inner reader failed.
    if (!inner.ok()) r.Fail("saved game: " + inner.Error());
}

void MsgAddSaveGame::Write(ByteWriter& w) const
{
    ByteWriter inner;
    inner.u32(key);
    mplr::WriteBlock32(inner, entry.fileName);
    mplr::WriteBlock32(inner, entry.displayName);
    mplr::WriteBlock32(inner, entry.description);
    mplr::WriteBlock32(w, inner.Data());
}

void MsgAddSaveGame::Execute(MessageQueue& queue) { queue.AddSavedGameEntry(key, entry); }

// ---- choosing the game of a session ----

namespace {
/// The calling thread's session when the message's sender controls it (the server itself always
/// does); null, logged and counted otherwise.
ServerSession* ControlledSession(MessageQueue& queue, const MessageBase& m)
{
    // The session is that of the calling thread and is not named in the body, so these messages
    // have to be executed on a session's own thread. Callers just return on null: the refusal is
    // already logged and counted here.
    ServerSession* s = MessageQueue::GetCurrentSession();
    if (s == nullptr) {
        queue.WriteMPLog("Message of type " + std::to_string(m.GetType()) + " outside a session ignored\n");
        ++queue.Counts().refused;
        return nullptr;
    }
    if (!m.IsLocal() && !queue.IsController(m.Sender(), s->Id())) {
        queue.WriteMPLog("Message of type " + std::to_string(m.GetType()) + " from " + m.Sender() +
                         " refused: not the controller of " + s->Name() + "\n");
        ++queue.Counts().refused;
        return nullptr;
    }
    return s;
}
}  // namespace

// The catalogue is asked with scenario -1 and no output, merely to learn whether the battleset
// exists. With a negative or unknown key the stored choice stays as it was, while the state change
// and the forwarding still take place.
void MsgSelectBattleset::Execute(MessageQueue& queue)
{
    ServerSession* s = ControlledSession(queue, *this);
    if (s == nullptr) return;
    const std::int64_t key = Key();
    if (key >= 0 && queue.CatalogueEntry(static_cast<std::uint32_t>(key), -1, nullptr)) {
        s->selectedBattleset = static_cast<std::int32_t>(key);
        // A scenario number has meaning only inside its battleset, so the former choice must not
        // outlive a change of battleset.
        s->selectedScenario = -1;
    }
    queue.SetSessionState(1);
    queue.PostSimMessage(*this);
}

// Choosing and loading share this message. Either way the choice is checked, stored and passed on
// to the session; with Load() set the file is then opened, as a replay or as a game according to
// its extension. State 2 stands for a choice alone, 3 for one with loading, and it is set before
// the file is tried.
void MsgSelectScenario::Execute(MessageQueue& queue)
{
    ServerSession* s = ControlledSession(queue, *this);
    if (s == nullptr) return;
    queue.SetSessionState(Load() ? 3 : 2);
    const std::int64_t key = Key();
    ScenarioInfo entry;
    const std::int32_t battleset = s->selectedBattleset.load();
    // The key is tested as a 64-bit value before it is narrowed, so an outsized one cannot turn
    // into a valid number. A negative battleset means none has been chosen yet.
    if (battleset < 0 || key < 0 || key > 0xFFFF ||
        !queue.CatalogueEntry(static_cast<std::uint32_t>(battleset), static_cast<std::int32_t>(key), &entry))
        return;
    s->selectedScenario = static_cast<std::int32_t>(key);
    queue.PostSimMessage(*this);
    if (!Load()) return;
    const std::string path = queue.ScenarioDir() + entry.fileName;
    // The last dot counts: "a.b.vcr" gives ".vcr", which matches regardless of case. A name
    // without a dot gets an empty extension and is loaded as a game.
    const std::size_t dot = entry.fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : entry.fileName.substr(dot);
    if (mplr::SameNoCase(extension, ".VCR")) {
        Session* game = s->Game();
        // Choosing the replay that is already open leaves it running where it is instead of
        // starting it over.
        if (game != nullptr && game->replayPlayback && mplr::SameNoCase(game->filePath, path)) return;
        std::string error;
        if (!s->OpenReplay(path, error)) {
            queue.WriteMPLog("Session " + s->Name() + ": " + entry.fileName + " not replayed: " + error + "\n");
            ++queue.Counts().badBody;
            return;
        }
        queue.WriteMPLog("Session " + s->Name() + ": replaying " + entry.fileName + "\n");
        // The replay goes to the whole session (its frames follow as updates, acknowledged like the
        // game's); the controller steers it.
        LayoutMessage start(53);
        start.blocks.emplace_back();
        if (!PlaybackStartBlock(*s, start.blocks[0])) return;
        // The session keeps the same bytes it sends, so that later chunk requests and
        // acknowledgements refer to this block.
        s->lastUpdate = start.blocks[0];
        s->awaitingAcks = true;
        // The block was written from the game as it stands now, so the frames played up to here
        // count as sent.
        s->sentReplayFrames = s->Game()->replayFramesPlayed;
        queue.PostSimMessage(start);
        return;
    }
    Session* game = s->Game();
    // A game already loaded from this path is kept and not read again; its sides are still posted
    // below, so choosing it again brings the clients up to date.
    if (game == nullptr || !mplr::SameNoCase(game->filePath, path)) {
        std::string error;
        if (!s->LoadGame(path, error)) {
            queue.WriteMPLog("Session " + s->Name() + ": " + entry.fileName + " not loaded: " + error + "\n");
            ++queue.Counts().badBody;
            return;
        }
        queue.WriteMPLog("Session " + s->Name() + ": " + entry.fileName + " loaded\n");
    }
    queue.PostSimMessage(MsgScenarioSides(*s->Game()));
}

// ---- the hosted game ----

void MsgStaffMessage::Read(ByteReader& r)
{
    // A 16-bit length encloses the whole record and a second one the text within it. Write ends
    // the text with a zero byte; one such byte is taken off at the end, so text holds the bare
    // line in memory.
    const std::uint16_t length = r.u16();
    ByteReader inner(r.bytes(length));
    if (!r.ok()) return;
    networkId = inner.u16();
    const std::uint16_t textLength = inner.u16();
    text = inner.bytes(textLength);
    userValue = inner.u32();
    category = inner.u16();
    unitLetter = inner.u32();
    if (!inner.ok()) r.Fail("staff message: " + inner.Error());
    else if (!text.empty() && text.back() == '\0') text.pop_back();
}

void MsgStaffMessage::Write(ByteWriter& w) const
{
    ByteWriter inner;
    inner.u16(networkId);
    // The text is cut before the zero byte is added, so the terminator survives however long the
    // text is, and the line is at most kMaxText + 1 bytes.
    const std::string line = text.substr(0, MessageBase::kMaxText) + '\0';
    inner.u16(static_cast<std::uint16_t>(line.size()));
    inner.bytes(line);
    inner.u32(userValue);
    inner.u16(category);
    inner.u32(unitLetter);
    // The other fields take 2 + 2 + 4 + 2 + 4 = 14 bytes. "Hold" makes a line of 5 with its zero,
    // a record of 19, and 21 bytes with this length in front.
    w.u16(static_cast<std::uint16_t>(inner.Size()));
    w.bytes(inner.Data());
}

// Lists the sides a player can take: those marked as playable by humans that have a unit in at
// least one mission. The search through the missions stops at the first one with units. A game
// without an arena gives an empty list.
MsgScenarioSides::MsgScenarioSides(Session& game)
{
    if (!game.arena) return;
    for (Side* side = game.arena->Sides().Sides().First(); side != nullptr; side = SideList::Next(side)) {
        if (side->humanPlayable.Get() == 0) continue;
        bool manned = false;
        MissionRecList& missions = side->operations.Missions();
        for (MissionRec* mission = missions.First(); mission != nullptr && !manned; mission = MissionRecList::Next(mission))
            manned = !side->operations.UnitsOf(mission->GetId()).empty();
        // Names are cut to the limit Read applies to them, so a list built here can be read back.
        if (manned) sides.emplace_back(side->GetId(), side->name.substr(0, MessageBase::kMaxText));
    }
}

void MsgScenarioSides::Read(ByteReader& r)
{
    sides.clear();
    const std::string block = mplr::ReadBlock32(r, kMaxBlock);
    if (!r.ok()) return;
    ByteReader inner(block);
    const std::uint16_t count = inner.u16();
    // The smallest entry is 6 bytes: 2 for the id and 4 for the length of an empty name. The count
    // is checked at that size before the loop, so 1000 announced sides need at least 6000 bytes.
    if (!inner.CheckCount(count, 6, "sides")) {
        r.Fail("sides: " + inner.Error());
        return;
    }
    for (std::uint16_t i = 0; i < count && inner.ok(); ++i) {
        const std::uint16_t id = inner.u16();
        std::string name = mplr::ReadBlock32(inner, MessageBase::kMaxText);
        sides.emplace_back(id, std::move(name));
    }
    if (!inner.ok()) r.Fail("sides: " + inner.Error());
}

void MsgScenarioSides::Write(ByteWriter& w) const
{
    ByteWriter inner;
    // The count and the loop are capped alike, so the number announced matches the entries that
    // follow.
    inner.u16(static_cast<std::uint16_t>(std::min<std::size_t>(sides.size(), 0xFFFF)));
    for (std::size_t i = 0; i < sides.size() && i < 0xFFFF; ++i) {
        inner.u16(sides[i].first);
        mplr::WriteBlock32(inner, sides[i].second);
    }
    mplr::WriteBlock32(w, inner.Data());
}

bool MsgGetScenarioSides::AcceptFrom(const std::string& sender, std::string& why) const
{
    if (name == sender) return true;
    why = "it names another player";
    return false;
}

/// The calling thread's session and its game, or null (logged and counted).
ServerSession* SessionWithGame(MessageQueue& queue, const MessageBase& m)
{
    // Looks only for a game with a world, not for control of the session; handlers that need both
    // call ControlledSession first. Once this returns a session, its game and arena may be
    // dereferenced.
    ServerSession* s = MessageQueue::GetCurrentSession();
    if (s == nullptr || s->Game() == nullptr || !s->Game()->arena) {
        queue.WriteMPLog("Message of type " + std::to_string(m.GetType()) + " without a hosted game ignored\n");
        ++queue.Counts().refused;
        return nullptr;
    }
    return s;
}

// Builds the list afresh from the loaded game and sends it to the asker alone, whereas
// MsgSelectScenario posts it to the session.
void MsgGetScenarioSides::Execute(MessageQueue& queue)
{
    ServerSession* s = SessionWithGame(queue, *this);
    if (s == nullptr) return;
    queue.PostSimMessage(MsgScenarioSides(*s->Game()), IsLocal() ? name : Sender());
}

// Begins the loaded game in a fixed order: prepare the sides, draw start positions, write the
// whole game into one block, open the log, switch to state 4, then send the first chunk. The block
// is a picture of the world as it is at that moment, so whatever the clients must see from the
// start has to be done before StartData.
void MsgBeginScenario::Execute(MessageQueue& queue)
{
    ServerSession* s = ControlledSession(queue, *this);
    if (s == nullptr || SessionWithGame(queue, *this) == nullptr) return;
    if (s->state.load() == 4) {
        queue.WriteMPLog("Session " + s->Name() + " runs already; message of type 29 ignored\n");
        ++queue.Counts().refused;
        return;
    }
    // Stored before anything is written, because StartData puts these flags into the head of the
    // block.
    s->difficultyFlags = Difficulty();
    Session& game = *s->Game();
    Arena& world = *game.arena;
    // Each side in turn: its current unit's network identifies the units every side knows from the
    // start, and a side a player took becomes a player's side, its missions following the player's
    // bit 0x04.
    for (Side* side = world.Sides().Sides().First(); side != nullptr; side = SideList::Next(side)) {
        world.Sides().SetCurrentSide(side);
        Unit* current = FindUnit(side->operations.CurrentUnit());
        Network* network = current != nullptr ? FindNetwork(current->networkId) : nullptr;
        if (network != nullptr) {
            SetCurrentNetwork(network);
            OfferSideUnitsToShownNetwork();
            // Passes over units of the side's own network and identifies, from the side's current
            // unit, those that are flagged detectable and whose facility is usable. A side without
            // a current unit, or whose unit has no network, skips this step.
            for (Unit* u = world.Units().First(); u != nullptr; u = IDListOf<Unit>::Next(u))
                if (u->networkId != network->GetId() && (u->Flags() & Unit::kFlagDetectable) != 0 && u->IsFacilityUsable())
                    Unit::IdentifyContact(*current, *u);
        }
        std::uint32_t status = 0;
        {
            const auto player = queue.FindSessionClientBySide(side->GetId());
            // The continue goes on to the next side, so a side no player took is left as it is.
            // Otherwise the status is copied out, and the lookup result is gone by the end of this
            // inner block, before the side is changed.
            if (player->AtEnd()) continue;
            status = player->Get()->status;
        }
        side->SetCurrent(1, 1);
        side->followsCurrentSide = 0;  // played by a player, not the computer
        s->SetSideMissionFlag(side->GetId(), (status & 0x04) != 0);
    }
    // The server plays no side: the last current one, when the computer plays it, stops being a
    // player's, and no side or network stays current.
    if (Side* last = world.Sides().GetCurrentSide()) {
        if (last->followsCurrentSide != 0) last->playerFlag = 0;
    }
    world.Sides().SetCurrentSide(nullptr);
    SetCurrentNetwork(nullptr);
    // A scenario (not a saved game) draws its units' start positions now, as the sides' own set-up does.
    if (!GetSessionScenarioHeader().IsSavedGame())
        for (Side* side = world.Sides().Sides().First(); side != nullptr; side = SideList::Next(side))
            side->RandomizeStartLocations();
    // The session's own view: nothing shown whole, its game loading (the program's flags stay).
    SetShowAllView(false);
    SetScenarioLoading(true);
    // Written straight into the block the session keeps for chunk requests. On failure the session
    // never reaches state 4, and nothing is posted to the clients.
    if (!StartData(*s, s->lastUpdate)) {
        queue.WriteMPLog("Session " + s->Name() + ": the game could not be written; not begun\n");
        return;
    }
    // The game's after-action log opens with its start, as a player's game does; a log that cannot be
    // written is the server's note, not the players' concern.
    std::string failure;
    if (!OpenAfterActionLog(&failure)) queue.WriteMPLog("Session " + s->Name() + ": " + failure + "\n");
    // The state changes only once the block exists, so a session counted as running has something
    // to answer chunk requests with. The pace is evaluated after that, as MsgClientStatusChange
    // does only for a session in state 4.
    queue.SetSessionState(4);
    queue.EvaluateSessionTimeCompression(s);
    bool last = false;
    ChunkMessage start(3);
    // Only piece 0 is pushed. The clients fetch the rest with type 48, which MsgSendSessionChunk
    // answers from the same block with messages of this same type 3.
    start.chunk = GetBlobChunk(s->lastUpdate, 0, last);
    start.last = last ? 1 : 0;
    s->awaitingAcks = true;
    queue.PostSimMessage(start);
    // The overlay of the hidden overlay mode follows: its length, then the overlay the game loaded
    // beside its file; no overlay, or one without primitives, goes as length 0.
    if (Program().gisOverlayMode) {
        ByteWriter record;
        const bool any = game.gis && !game.gis->Primitives().empty() && game.gis->WriteOverlay(record) && record.ok();
        ByteWriter body;
        // Without an overlay the body is just these four bytes holding 0; with one of 500 bytes it
        // is 504 bytes long.
        body.u32(any ? static_cast<std::uint32_t>(record.Size()) : 0);
        if (any) body.bytes(record.Data());
        LayoutMessage overlay(46);
        overlay.blocks = {body.Data()};
        queue.PostSimMessage(overlay);
    }
    world.SetStartFlag();
}

// Builds the block a client starts from: the update number, the difficulty flags and the option
// bits, ten bytes together, then the game file. The number must stay in front, since
// MsgSendSessionChunk reads it back from there. The output is assigned only on success, so a
// failed attempt leaves the caller's former block untouched.
bool StartData(ServerSession& session, std::string& block)
{
    Session* game = session.Game();
    if (game == nullptr || !game->arena) return false;
    ByteWriter w;
    w.u32(session.updateNumber.load());
    w.u16(session.difficultyFlags);
    w.u32(mplr::UserOptionBits());
    game->arena->BindChangeTracking(game->replayRecording ? 3 : 2);
    // Whole records written into the start data clear their marks for the clients: an idle game's
    // first update is then the empty one.
    const MemberChangeTracker::TrackSet before = game->recordChannelMask;
    game->recordChannelMask = Arena::kClientChannel;
    const bool written = WriteGameFile(*game, w, false) && w.ok();
    // Restored before the result is looked at, so that a failed write does not leave the game on
    // the client channel alone.
    game->recordChannelMask = before;
    if (!written) return false;
    block = w.Data();
    return true;
}

// Counterpart of StartData for a replay. Only the four-byte update number precedes the game file,
// without flags or options, and change tracking is bound after the writing, once that has
// succeeded.
bool PlaybackStartBlock(ServerSession& session, std::string& block)
{
    Session* game = session.Game();
    if (game == nullptr || !game->arena) return false;
    ByteWriter w;
    w.u32(session.updateNumber.load());
    if (!WriteGameFile(*game, w, false) || !w.ok()) return false;
    game->arena->BindChangeTracking(2);
    block = w.Data();
    return true;
}

// The two bytes are handed over in reverse order: numbers[1] first, then numbers[0]. A missing one
// counts as 0. A false result is logged and counted as a command to a session that replays
// nothing.
void MsgSessionPlayback::Execute(MessageQueue& queue)
{
    ServerSession* s = ControlledSession(queue, *this);
    if (s == nullptr) return;
    const auto value = [&](std::size_t i) { return static_cast<std::uint8_t>(i < numbers.size() ? numbers[i] : 0); };
    if (!s->SetPlayback(value(1), value(0))) {
        queue.WriteMPLog("Playback command from " + Sender() + " ignored: " + s->Name() + " replays nothing\n");
        ++queue.Counts().refused;
    }
}

// Hands out later pieces of the session's block. Any player in the session may ask, not just the
// controller, as long as it has not acknowledged the block. The server's own request names its
// recipient in blocks[0] and skips these checks.
void MsgSendSessionChunk::Execute(MessageQueue& queue)
{
    ServerSession* s = MessageQueue::GetCurrentSession();
    if (s == nullptr) {
        queue.WriteMPLog("Message of type " + std::to_string(GetType()) + " outside a session ignored\n");
        ++queue.Counts().refused;
        return;
    }
    // Both kinds are answered from the one block the session keeps. The acknowledgement wait is not
    // touched: a late request after everyone acknowledged would otherwise wait for an update never sent.
    // A player outside the session, or one who acknowledged the block, gets nothing: a stale request
    // would be answered from a newer block.
    const std::string requester = IsLocal() ? (blocks.empty() ? std::string() : blocks[0]) : Sender();
    if (!IsLocal()) {
        // The first four bytes of the block are its update number. If the block is too short to
        // hold one, the reader fails, which is reported below as having no block to send.
        ByteReader head(s->lastUpdate);
        const std::uint32_t blockNumber = head.u32();
        std::string why;
        {
            ThreadSafe guard(queue.PlayersLock());
            const ClientData* d = queue.FindPlayer(requester);
            if (d == nullptr || d->sessionId != s->Id()) why = "not in the session";
            else if (!head.ok()) why = "no block to send";
            else if (d->lastAck == blockNumber) why = "block " + std::to_string(blockNumber) + " acknowledged already";
        }
        if (!why.empty()) {
            queue.WriteMPLog("Chunk request (type " + std::to_string(GetType()) + ") from " + requester + " ignored: " + why + "\n");
            ++queue.Counts().refused;
            return;
        }
    }
    bool last = false;
    // Type 48 is answered with type 3, the kind that begins a game, and type 49 with type 1. The
    // index is the first number of the request; a missing one means piece 0.
    ChunkMessage reply(GetType() == 48 ? 3 : 1);
    reply.chunk = GetBlobChunk(s->lastUpdate, numbers.empty() ? 0 : static_cast<std::uint32_t>(numbers[0]), last);
    reply.last = last ? 1 : 0;
    queue.PostControlMessage(reply, requester);
}

// Takes one of two paths: a running game is only asked to save and its path is remembered in
// pendingSave, while a game that is not running is written at once. An empty path ends the request
// with nothing saved.
void MsgSaveGame::Execute(MessageQueue& queue)
{
    ServerSession* s = ControlledSession(queue, *this);
    if (s == nullptr || SessionWithGame(queue, *this) == nullptr) return;
    const std::string path = queue.SaveGamePath(s->Name());
    if (path.empty()) return;
    Session& game = *s->Game();
    if (s->state.load() == 4) {
        // A running world saves between two of its steps, at its next pacing step.
        game.arena->RequestSave(path);
        s->pendingSave = path;
        return;
    }
    // The saved game is listed only after its file has been written, so a failed save does not
    // appear among the choices.
    if (SaveGameFile(path)) queue.AddSaveGame(SavedGameName(path));
    else queue.WriteMPLog("Session " + s->Name() + ": save to " + path + " failed\n");
}

// Makes an empty object of the class that handles a type; the caller owns it and still has to fill
// it with Read. Null means the number is no valid type. A type with a new class needs its case
// here, or it would fall to the generic one at the end.
std::unique_ptr<MessageBase> CreateMessage(std::uint32_t type)
{
    if (!IsValidMessageType(type)) return nullptr;
    switch (type) {
    case 1: case 3: case 44: return std::make_unique<ChunkMessage>(static_cast<int>(type));
    case 2: return std::make_unique<MsgChat>();
    case 4: return std::make_unique<MsgClientStatusChange>();
    case 7: return std::make_unique<MsgNewPlayer>();
    case 9: return std::make_unique<MsgRemovePlayer>();
    case 10: return std::make_unique<MsgGameOver>();
    case 21: return std::make_unique<MsgClientAck>();
    case 27: return std::make_unique<MsgGetBattlesets>();
    case 28: return std::make_unique<MsgSelectScenario>();
    case 32: return std::make_unique<MsgSelectBattleset>();
    case 30: return std::make_unique<MsgBattlesetList>();
    case 33: return std::make_unique<MsgClientControllerMode>();
    case 40: return std::make_unique<MsgSessionInfo>();
    case 41: return std::make_unique<MsgCreateSession>();
    case 42: return std::make_unique<MsgClientJoinSession>();
    case 47: return std::make_unique<MsgSendAnnexChunk>();
    case 55: return std::make_unique<MsgAddSaveGame>();
    case 13: return std::make_unique<MsgStaffMessage>();
    case 29: return std::make_unique<MsgBeginScenario>();
    case 31: return std::make_unique<MsgScenarioSides>();
    case 43: return std::make_unique<MsgGetScenarioSides>();
    case 48: case 49: return std::make_unique<MsgSendSessionChunk>(static_cast<int>(type));
    case 54: return std::make_unique<MsgSaveGame>();
    case 50: return std::make_unique<MsgSessionPlayback>();
    case 5: case 6: case 8: case 11: case 12: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 22: case 23:
    case 24: case 26: case 34: case 35: case 36: case 37: case 38: case 39: case 57: case 58: case 59: case 60: case 61:
    case 62: case 63: case 64: case 68:
        return std::make_unique<MsgUnitOrder>(static_cast<int>(type));
    // Among the types with a table row, 25, 45, 46, 53 and 67 end here: they are read by their
    // layout, but executing them only writes a log line. A valid type without a row is created as
    // well, and then fails in Read for want of a layout.
    default: return std::make_unique<LayoutMessage>(static_cast<int>(type));
    }
}
