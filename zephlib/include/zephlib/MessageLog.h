#pragma once
// Records the text of every publication of one type on one channel into a text-mode log file.
// A base class: derive from it to get a channel recorder without further code.
#include <cstdint>
#include <string>

#include "zephlib/IDataPtr.h"
#include "zephlib/ISubscriberClient.h"

class ISubscriber;

class MessageLog : public ISubscriberClient {
public:
    // One subscriber belongs to one log; a copy would delete it twice.
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

protected:
    /// Joins `channelName` (created when missing) for `type` (0xFFFFFFFF: every type). With a log file
    /// name, logging starts at once; with null, publications are held until `InitLogging`.
    MessageLog(const char* logFileName, const char* channelName, std::uint32_t type);
    /// Ends the subscription first, then closes the log (everything queued is written). Must run before
    /// `IPublisher::Shutdown`, which deletes the subscribers still registered.
    virtual ~MessageLog();
    /// Opens the log in text mode and writes what was held, in order, before anything later.
    void InitLogging(const char* logFileName);

private:
    /// Writes the publication's text up to its first zero byte; nothing is added.
    void ProcessMessage(std::uint32_t type, IDataPtr data) override;

    ISubscriber* m_subscriber;
    std::string m_logFileName;  // empty until logging starts
};
