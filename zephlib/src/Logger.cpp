#include "zephlib/Logger.h"

#include <atomic>

#include "platform/Thread.h"
#include <cstdio>
#include <fstream>
#include <mutex>

// Interim writer: statements are appended synchronously under a lock.
struct Logger::Core {
    std::mutex lock;
    std::ofstream file;
    bool textMode = false;
    bool accepting = true;
};

namespace {
MPCriticalSection& TableLock()
{
    static MPCriticalSection lock;
    return lock;
}
std::map<std::string, Logger*>& Table()
{
    static std::map<std::string, Logger*> table;
    return table;
}
std::string DefaultName(const std::string& name) { return name.empty() ? "Orvanel.log" : name; }
}  // namespace

std::uint32_t Logger::GetThreadContext()
{
    return plat::CurrentThreadId();
}

Logger::Logger(const std::string& name, bool textMode) : m_core(std::make_shared<Core>())
{
    m_core->textMode = textMode;
    m_core->file.open(name, std::ios::binary | std::ios::trunc);
    if (!m_core->file) std::fprintf(stderr, "Logger: cannot open log file '%s'\n", name.c_str());
}

Logger::~Logger()
{
    std::lock_guard<std::mutex> g(m_core->lock);
    m_core->accepting = false;
    m_core->file.close();
}

Logger& Logger::GetInstance(const std::string& name)
{
    const std::string key = DefaultName(name);
    ThreadSafe guard(TableLock());
    auto& t = Table();
    auto it = t.find(key);
    if (it == t.end()) it = t.emplace(key, new Logger(key, false)).first;
    return *it->second;
}

void Logger::InitializeTextLog(const std::string& name)
{
    ThreadSafe guard(TableLock());
    auto& t = Table();
    if (t.find(name) == t.end()) t.emplace(name, new Logger(name, true));
}

void Logger::Release(const std::string& name)
{
    Logger* doomed = nullptr;
    {
        ThreadSafe guard(TableLock());
        auto it = Table().find(DefaultName(name));
        if (it == Table().end()) return;
        doomed = it->second;
        Table().erase(it);
    }
    delete doomed;
}

ThreadStream& Logger::GetThreadStream()
{
    ThreadSafe guard(m_streamLock);
    const std::uint32_t id = GetThreadContext();
    auto it = m_streams.find(id);
    if (it != m_streams.end()) return *it->second;
    auto* s = new ThreadStream(*this);
    m_streams[id] = s;
    return *s;
}

void Logger::RemoveThreadStream(std::uint32_t threadId)
{
    ThreadSafe guard(m_streamLock);
    m_streams.erase(threadId);
}

void Logger::FlushThreadStream(std::string&& text)
{
    std::lock_guard<std::mutex> g(m_core->lock);
    if (!m_core->accepting || text.empty()) return;
    if (m_core->textMode) {
        std::string out;
        out.reserve(text.size() + text.size() / 16);
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        m_core->file << out;
    } else {
        m_core->file << text;
    }
    m_core->file.flush();
}

ThreadStreamPtr Logger::operator*() { return ThreadStreamPtr(GetThreadStream()); }

ThreadStreamPtr Logger::operator()(const std::string& file, const std::string& line)
{
    ThreadStream& s = GetThreadStream();
    if (!file.empty()) s << "FileName: " << file << "\n";
    if (!line.empty()) s << "LineNumber: " << line << "\n";
    return ThreadStreamPtr(s);
}

ThreadStream::ThreadStream(Logger& owner) : m_logger(&owner), m_ownerThread(Logger::GetThreadContext()) {}

ThreadStream::~ThreadStream()
{
    m_logger->FlushThreadStream(std::move(*this).str());
    m_logger->RemoveThreadStream(m_ownerThread);
}

std::uint32_t ThreadStream::IncrementCount() { return ++m_count; }

std::uint32_t ThreadStream::DecrementCount()
{
    const std::uint32_t left = --m_count;
    if (left == 0) delete this;
    return left;
}

bool ThreadStream::ValidateThreadContext() const { return Logger::GetThreadContext() != m_ownerThread; }

ThreadStreamPtr::ThreadStreamPtr(ThreadStream& stream) : m_stream(&stream) { m_stream->IncrementCount(); }
ThreadStreamPtr::ThreadStreamPtr(const ThreadStreamPtr& other) : m_stream(other.m_stream) { m_stream->IncrementCount(); }
ThreadStreamPtr::~ThreadStreamPtr() { m_stream->DecrementCount(); }
