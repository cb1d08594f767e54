#pragma once
// One unit of the multiplayer protocol. A message knows its type id, writes its body, reads it back
// (failing the reader on a body that breaks the rules), and carries out its effect on the server.
// The envelope around the body (sender, serial, type) is MPLR/Envelope.
#include <cstdint>
#include <string>

#include "common/FormatVersion.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/LinkedList.h"
#include "common/ListOf.h"

class MessageQueue;

class MessageBase : public LinkedList<MessageBase> {
public:
    /// Longest player, session or requester name a body may carry; names never hold '|'.
    static constexpr std::size_t kMaxName = 31;
    /// Longest text a body may carry (chat lines, catalogue texts).
    static constexpr std::size_t kMaxText = 8095;

    ~MessageBase() override = default;

    virtual int GetType() const = 0;
    /// Reads the body; a body that breaks its layout fails the reader (the message is then dropped).
    virtual void Read(ByteReader& r) = 0;
    virtual void Write(ByteWriter& w) const = 0;
    /// The server's effect, on the thread that pumped the message.
    virtual void Execute(MessageQueue& queue) = 0;
    /// The client's effect, on the client's main thread. Types only clients send never get here (the
    /// client's decoder refuses them); a server type the client does not act on yet is logged.
    virtual void ExecuteOnClient(MessageQueue& queue);
    /// Whether a client named `sender` may send this message as it stands; `why` says why not.
    virtual bool AcceptFrom(const std::string& sender, std::string& why) const
    {
        (void)sender, (void)why;
        return true;
    }
    virtual bool Flag() const { return false; }

    /// Who sent it: the connection's name for a received message, the server's own for a local one.
    const std::string& Sender() const { return m_sender; }
    void SetSender(std::string sender) { m_sender = std::move(sender); }
    /// A received message comes from the connection `sender` (the decoder's mark; nothing else sets it).
    void SetReceivedFrom(std::string sender)
    {
        m_sender = std::move(sender);
        m_received = true;
    }
    /// Made by this program (queued or run at once), not received: it acts for the program itself.
    bool IsLocal() const { return !m_received; }

protected:
    MessageBase() = default;

private:
    std::string m_sender;
    bool m_received = false;
};

namespace mplr {
/// A name field: u16 length and the bytes. Longer than kMaxName, or holding '|', fails the reader.
std::string ReadName(ByteReader& r);
void WriteName(ByteWriter& w, const std::string& name);
/// A text field with a u16 length, at most kMaxText bytes.
std::string ReadText16(ByteReader& r);
/// A text or block with a u32 length, at most `max` bytes.
std::string ReadBlock32(ByteReader& r, std::size_t max);
void WriteBlock32(ByteWriter& w, const std::string& bytes);
/// A name may be used as a player or session name.
bool IsValidName(const std::string& name);
/// Equal but for the case of ASCII letters.
bool SameNoCase(const std::string& a, const std::string& b);
/// Bit i set when user option i is on.
std::uint32_t UserOptionBits();
/// The version this program announces in its status record: the multiplayer version (1.0.10.0),
/// the same in the server and the client, which compares the server's with its own.
FormatVersion OwnProgramVersion();
}  // namespace mplr
