#include "zephlib/MessageLog.h"

#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"

MessageLog::MessageLog(const char* logFileName, const char* channelName, std::uint32_t type)
{
    IPublisher* channel = IPublisher::Create(channelName != nullptr ? channelName : "");
    m_subscriber = channel->CreateSubscriber();  // holding: nothing is lost before logging starts
    m_subscriber->SetClient(this);
    m_subscriber->Subscribe(type);
    if (logFileName != nullptr) InitLogging(logFileName);
}

MessageLog::~MessageLog()
{
    delete m_subscriber;  // no delivery can reach this object any more
    // A log that never started has no file of its own; an empty name would close the default log.
    if (!m_logFileName.empty()) Logger::Release(m_logFileName);
}

void MessageLog::InitLogging(const char* logFileName)
{
    if (logFileName == nullptr) return;
    m_logFileName = logFileName;
    Logger::InitializeTextLog(m_logFileName);
    m_subscriber->Release(false);
}

void MessageLog::ProcessMessage(std::uint32_t, IDataPtr data)
{
    *Logger::GetInstance(m_logFileName) << data.GetString().c_str();
}
