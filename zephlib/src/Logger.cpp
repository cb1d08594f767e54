#include "zephlib/Logger.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "zephlib/MPCriticalSection.h"

// Everything a statement or the writer thread touches lives here, shared by the logger and by every
// stream still open, so a statement that ends after `Release` finds a live (closed) queue.
struct Logger::Core {
    std::string fileName;
    bool textMode = false;
    std::FILE* file = nullptr;  // opened by the constructor, written and closed by the writer
    MPCriticalSection streamLock;  // guards streams
    std::map<std::uint32_t, ThreadStream*> streams;
    MPCriticalSection queueLock;   // guards queue and accepting
    std::deque<std::string> queue;
    bool accepting = true;
    plat::Event stop{plat::Event::Reset::Manual};
    plat::Event data{plat::Event::Reset::Auto};
    std::mutex stopLock;  // Release and the end of the process may both stop the writer
    plat::Thread writer;

    /// Takes no more text, lets the writer finish what is queued and waits for it.
    void Stop()
    {
        {
            ThreadSafe guard(queueLock);
            accepting = false;
        }
        std::lock_guard<std::mutex> g(stopLock);
        stop.Set();
        writer.Join();
    }
};

namespace {
const std::string kDefaultName = "Orvanel.log";

MPCriticalSection& TableLock()
{
    static auto* lock = new MPCriticalSection;
    return *lock;
}
// Never destroyed: streams and writer threads may outlive static destruction.
std::map<std::string, Logger*>& Table()
{
    static auto* table = new std::map<std::string, Logger*>;
    return *table;
}

void WriteBlock(std::FILE* file, const std::string& text, bool textMode)
{
    if (file == nullptr || text.empty()) return;
    if (!textMode) {
        std::fwrite(text.data(), 1, text.size(), file);
    } else {
        std::size_t from = 0;
        for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
            std::fwrite(text.data() + from, 1, nl - from, file);
            std::fwrite("\r\n", 1, 2, file);
            from = nl + 1;
        }
        std::fwrite(text.data() + from, 1, text.size() - from, file);
    }
    std::fflush(file);  // complete up to the last statement if the program stops abruptly
}
}  // namespace

/// At the end of the process, writes out what the loggers nobody released still have queued. The
/// loggers themselves stay (threads still running may hold them); what they get from now on is dropped.
struct LoggerExitFlush {
    ~LoggerExitFlush() { Logger::WriteOutAll(); }
};
namespace {
LoggerExitFlush g_stopAtExit;
}

void Logger::WriteOutAll()
{
    std::vector<std::shared_ptr<Core>> cores;
    {
        ThreadSafe guard(TableLock());
        for (const auto& entry : Table()) cores.push_back(entry.second->m_core);
    }
    for (const auto& core : cores) core->Stop();
}

std::uint32_t Logger::GetThreadContext() { return plat::CurrentThreadId(); }

Logger::Logger(const std::string& name, bool textMode) : m_name(name), m_core(std::make_shared<Core>())
{
    m_core->fileName = name;
    m_core->textMode = textMode;
    // Emptied on creation, so every run starts its logs afresh; emptied here rather than on the writer
    // thread, so nothing written to the file once this returns (a crash report) can be emptied later.
    // Newlines are translated by hand in text mode, so the file is always opened as bytes.
    m_core->file = std::fopen(name.c_str(), "wb");
    if (m_core->file == nullptr) {
        // Statements are still taken and dropped; say so once rather than lose them silently.
        std::fprintf(stderr, "Logger: cannot open log file '%s'; its statements are dropped\n", name.c_str());
    }
    m_core->writer = plat::Thread::Start(&Logger::LoggerThread, m_core.get());
    if (!m_core->writer.Running()) {
        std::fprintf(stderr, "Logger: cannot start the writer of '%s'\n", name.c_str());
        ThreadClosed();
        if (m_core->file != nullptr) std::fclose(m_core->file);
        m_core->file = nullptr;
    }
}

Logger::~Logger()
{
    m_core->Stop();
    // Streams still open keep the core; they find it closed when they end.
}

std::uint32_t Logger::LoggerThread(void* arg)
{
    Core& core = *static_cast<Core*>(arg);
    std::FILE* file = core.file;
    for (;;) {
        const std::size_t which = plat::WaitAny({&core.stop, &core.data});
        for (;;) {
            std::string text;
            {
                ThreadSafe guard(core.queueLock);
                if (core.queue.empty()) break;
                text = std::move(core.queue.front());
                core.queue.pop_front();
            }
            WriteBlock(file, text, core.textMode);
        }
        if (which != 1) break;  // stop (or a failed wait): everything queued is written
    }
    if (file != nullptr) std::fclose(file);
    return 0;
}

Logger& Logger::GetInstance(const std::string& name)
{
    const std::string& key = name.empty() ? kDefaultName : name;
    ThreadSafe guard(TableLock());
    auto it = Table().find(key);
    if (it == Table().end()) it = Table().emplace(key, new Logger(key, false)).first;
    return *it->second;
}

void Logger::InitializeTextLog(const std::string& name)
{
    ThreadSafe guard(TableLock());
    if (Table().count(name) == 0) Table().emplace(name, new Logger(name, true));
}

void Logger::Release(const std::string& name)
{
    const std::string& key = name.empty() ? kDefaultName : name;
    Logger* doomed = nullptr;
    {
        ThreadSafe guard(TableLock());
        auto it = Table().find(key);
        if (it == Table().end()) return;
        doomed = it->second;
        Table().erase(it);
    }
    delete doomed;  // outside the table lock: waits for the writer
}

void Logger::ThreadClosed()
{
    ThreadSafe guard(m_core->queueLock);
    m_core->accepting = false;
}

ThreadStream& Logger::GetThreadStream()
{
    Core& core = *m_core;
    const std::uint32_t id = GetThreadContext();
    ThreadSafe guard(core.streamLock);
    auto it = core.streams.find(id);
    if (it != core.streams.end()) return *it->second;
    auto* stream = new ThreadStream(*this);
    core.streams.emplace(id, stream);
    return *stream;
}

void Logger::RemoveThreadStream(Core& core, std::uint32_t threadId)
{
    ThreadSafe guard(core.streamLock);
    core.streams.erase(threadId);
}

void Logger::FlushThreadStream(Core& core, std::string&& text)
{
    ThreadSafe guard(core.queueLock);
    if (!core.accepting) return;  // the text goes with `text`
    // The writer empties the whole queue on every wake-up, so only the first block of a batch signals.
    const bool wasEmpty = core.queue.empty();
    core.queue.push_back(std::move(text));
    if (wasEmpty) core.data.Set();
}

ThreadStreamPtr Logger::operator*() { return ThreadStreamPtr(GetThreadStream()); }

ThreadStreamPtr Logger::operator()(const std::string& file, const std::string& line)
{
    ThreadStreamPtr p(GetThreadStream());
    if (!file.empty()) *p << "FileName: " << file << "\n";
    if (!line.empty()) *p << "LineNumber: " << line << "\n";
    return p;
}

ThreadStream::ThreadStream(Logger& owner) : m_core(owner.m_core), m_ownerThread(Logger::GetThreadContext()) {}

ThreadStream::~ThreadStream()
{
    auto& core = *static_cast<Logger::Core*>(m_core.get());
    // The block is moved out of the stream, not copied.
    Logger::FlushThreadStream(core, std::move(*this).str());
    Logger::RemoveThreadStream(core, m_ownerThread);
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
