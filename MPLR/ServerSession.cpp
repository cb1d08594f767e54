#include "MPLR/ServerSession.h"

#include "Arena/Session.h"
#include "MPLR/MessageQueue.h"
#include "zephlib/Logger.h"

namespace mplr {
ServerSession*& ThreadSession();
}

ServerSession::ServerSession(MessageQueue& queue, std::uint32_t id, std::string name)
    : m_queue(queue), m_id(id), m_name(std::move(name))
{
}

ServerSession::~ServerSession()
{
    stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (!m_eventLog.empty()) Logger::Release(m_eventLog);
    if (!m_chatLog.empty()) Logger::Release(m_chatLog);
}

void ServerSession::SetLogNames(std::string eventLog, std::string chatLog)
{
    m_eventLog = std::move(eventLog);
    m_chatLog = std::move(chatLog);
    if (!m_eventLog.empty()) Logger::InitializeTextLog(m_eventLog);
    if (!m_chatLog.empty()) Logger::InitializeTextLog(m_chatLog);
}

void ServerSession::SetGame(std::unique_ptr<Session> game) { m_game = std::move(game); }

Session* ServerSession::CurrentGame()
{
    const ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? s->Game() : nullptr;
}

void ServerSession::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void ServerSession::Run()
{
    mplr::ThreadSession() = this;
    while (!stop.load()) {
        // The orders of the session's players run here, one pump per cycle.
        if (!m_queue.ProcessNetworkMessages()) m_queue.WaitForArrivals(20);
    }
    // The game goes with its thread, seen as this thread's own while it is torn down.
    m_game.reset();
    mplr::ThreadSession() = nullptr;
    finished = true;
    ++m_queue.m_finished;
}
